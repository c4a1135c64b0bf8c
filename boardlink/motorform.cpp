/*
 * Builds the motor controls on the demo window and wires Start and Stop to the form's handlers.
 * DirectionCode reads the radio pair at call time, and ButtonStopClick writes only the stop code
 * to port A.
 */
#include "motorform.h"

#include <QPushButton>
#include <QRadioButton>

#include "bus.h"

namespace boardlink {

std::uint8_t MotorDirectionCode(bool left, bool right) {
    std::uint8_t code = MotorStop;
    // Right is tested after Left, so (true, true) gives MotorRight (0x02) and (false, false)
    // leaves MotorStop (0x00).
    if (left) code = MotorLeft;
    if (right) code = MotorRight;
    return code;
}

MotorForm::MotorForm(const FrameSettings& settings, const MotorButtonSettings& b) : DemoForm(settings) {
    // Both share the window as parent: one radio group of their own, apart from LPT1 and LPT2.
    left_ = addRadioButton(QStringLiteral("RadioButtonLeft"), QStringLiteral("Left"), b.left, b.leftTabOrder);
    right_ =
        addRadioButton(QStringLiteral("RadioButtonRight"), QStringLiteral("Right"), b.right, b.rightTabOrder);
    QPushButton* start =
        addButton(QStringLiteral("ButtonStart"), QStringLiteral("Start"), b.start, b.startTabOrder);
    QPushButton* stop =
        addButton(QStringLiteral("ButtonStop"), QStringLiteral("Stop"), b.stop, b.stopTabOrder);
    // The lambda calls ButtonStartClick virtually, reaching the subclass's version, since
    // MotorForm declares it pure.
    connect(start, &QPushButton::clicked, this, [this] { ButtonStartClick(); });
    connect(stop, &QPushButton::clicked, this, &MotorForm::ButtonStopClick);
}

void MotorForm::ButtonStopClick() {
    WritePort(MotorStop, PortA);
}

std::uint8_t MotorForm::DirectionCode() const {
    // Both pointers are set in the constructor, so they are valid for the form's lifetime.
    return MotorDirectionCode(left_->isChecked(), right_->isChecked());
}

}  // namespace boardlink
