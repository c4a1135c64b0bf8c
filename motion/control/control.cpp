/*
 * Builds the motor window on MotorForm and adds a three-place masked Dac box for the speed. Start
 * checks the Dac text with ConvertOrComplain and only then writes the direction code to port A and
 * the speed to port B. Stop is left to MotorForm.
 */
#include "motion/control/control.h"

#include "boardlink/bus/bus.h"

namespace motion::control {

namespace {

boardlink::FrameSettings Settings() {
    boardlink::FrameSettings s;
    s.formName = QStringLiteral("FormControl");
    s.caption = QStringLiteral("MOTOR CONTROL");
    s.outerWidth = 209;
    s.outerHeight = 201;
    s.port.groupName = QStringLiteral("GroupBoxPort");
    s.port.group = {105, 15, 80, 120};
    s.port.groupTabOrder = 0;
    s.port.labelName = QStringLiteral("LabelDelay");
    s.port.label = {15, 74, 27, 13};
    s.port.lpt1 = {15, 22, 50, 16};
    s.port.lpt2 = {15, 45, 46, 15};
    s.port.delay = {15, 89, 53, 21};
    s.modeWord = boardlink::ModeAllOutputs;
    return s;
}

boardlink::MotorButtonSettings Buttons() {
    return {{15, 52, 39, 16}, 1, {15, 74, 46, 16}, 2, {15, 104, 70, 23}, 4, {15, 134, 70, 23}, 5};
}

}  // namespace

TFormControl::TFormControl() : MotorForm(Settings(), Buttons()) {
    // Three places allow speeds 0 to 999, more than the 8 bits port B can carry.
    dac_ = addMaskEdit(QStringLiteral("MaskEditDac"), 3, QStringLiteral("  0"), {15, 23, 46, 21}, 3);
    addLabel(QStringLiteral("LabelDac"), QStringLiteral("Dac"), {67, 30, 20, 13});
}

// For example, a Dac text of 300 reaches port B as 300 - 256 = 44.
void TFormControl::ButtonStartClick() {
    const std::uint8_t direction = DirectionCode();
    const auto speed = ConvertOrComplain(dac_->shownText());
    // Returning here leaves both ports A and B as they were.
    if (!speed) return;
    boardlink::WritePort(direction, boardlink::PortA);
    // 256 to 999 wrap: only the low 8 bits reach the DAC.
    boardlink::WritePort(static_cast<unsigned>(*speed), boardlink::PortB);
}

}  // namespace motion::control
