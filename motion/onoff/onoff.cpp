/*
 * Builds the on/off motor window entirely from MotorForm with its own frame and button layout.
 * Start writes the code of the checked direction to port A, and stopping is left to MotorForm. No
 * speed value is ever written.
 */
#include "motion/onoff/onoff.h"

#include "boardlink/bus/bus.h"

namespace motion::onoff {

namespace {

boardlink::FrameSettings Settings() {
    boardlink::FrameSettings s;
    s.formName = QStringLiteral("FormOnoff");
    s.caption = QStringLiteral("ON/OFF Motor");
    s.outerWidth = 209;
    s.outerHeight = 179;
    s.port.groupName = QStringLiteral("GroupBoxPort");
    s.port.group = {105, 15, 82, 114};
    s.port.groupTabOrder = 0;
    s.port.labelName = QStringLiteral("LabelDelay");
    s.port.label = {15, 66, 27, 13};
    s.port.lpt1 = {15, 22, 50, 16};
    s.port.lpt2 = {15, 45, 45, 15};
    s.port.delay = {15, 81, 45, 21};
    s.modeWord = boardlink::ModeAllOutputs;
    return s;
}

boardlink::MotorButtonSettings Buttons() {
    return {{15, 23, 45, 16}, 1, {15, 45, 45, 16}, 2, {15, 74, 70, 24}, 3, {15, 104, 70, 23}, 4};
}

}  // namespace

// Adds no controls of its own; MotorForm builds all of them from the two settings.
TFormOnoff::TFormOnoff() : MotorForm(Settings(), Buttons()) {}

void TFormOnoff::ButtonStartClick() {
    boardlink::WritePort(DirectionCode(), boardlink::PortA);
}

}  // namespace motion::onoff
