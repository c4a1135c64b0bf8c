#include "boardlink/frame/motorform.h"

#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>

#include "boardlink/bus/bus.h"

namespace boardlink {

std::uint8_t MotorDirectionCode(bool left, bool right) {
    std::uint8_t code = MotorStop;
    if (left) code = MotorLeft;
    if (right) code = MotorRight;
    return code;
}

MotorForm::MotorForm(const FrameSettings& settings, const MotorButtonSettings& b) : DemoForm(settings) {
    left_ = addRadioButton(QStringLiteral("RadioButtonLeft"), QStringLiteral("Left"), b.left, b.leftTabOrder);
    right_ =
        addRadioButton(QStringLiteral("RadioButtonRight"), QStringLiteral("Right"), b.right, b.rightTabOrder);
    // The two share the window as parent and form one radio group, apart from LPT1 and LPT2. Qt's
    // own grouping by parent would also take in the LPT buttons inside the PORT group box (it
    // searches the parent's children recursively), so the pair gets a group of its own.
    auto* directions = new QButtonGroup(this);
    directions->addButton(left_);
    directions->addButton(right_);
    QPushButton* start =
        addButton(QStringLiteral("ButtonStart"), QStringLiteral("Start"), b.start, b.startTabOrder);
    QPushButton* stop =
        addButton(QStringLiteral("ButtonStop"), QStringLiteral("Stop"), b.stop, b.stopTabOrder);
    connect(start, &QPushButton::clicked, this, &DemoForm::ButtonStartClick);
    connect(stop, &QPushButton::clicked, this, &DemoForm::ButtonStopClick);
}

void MotorForm::ButtonStopClick() {
    WritePort(MotorStop, PortA);
}

std::uint8_t MotorForm::DirectionCode() const {
    return MotorDirectionCode(left_->isChecked(), right_->isChecked());
}

}  // namespace boardlink
