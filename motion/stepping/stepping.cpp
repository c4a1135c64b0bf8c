/*
 * Builds a window with three radio buttons for the wave, half and full drive modes. On each 10 ms
 * tick, the whole table of the checked mode is played through the module routine RunStepSequence,
 * with kStepPauseMs after every step. A table of n steps therefore takes at least n × 10 ms, so
 * one tick always outlasts the timer period. With no button checked, a tick writes nothing to port
 * A.
 */
#include "motion/stepping/stepping.h"

#include <QGroupBox>
#include <QRadioButton>

#include "boardlink/bus/bus.h"

namespace motion::stepping {

namespace {

boardlink::FrameSettings Settings() {
    boardlink::FrameSettings s;
    s.formName = QStringLiteral("FormStepping");
    s.caption = QStringLiteral("STEPPING MOTOR");
    s.outerWidth = 241;
    s.outerHeight = 187;
    s.port.groupName = QStringLiteral("GroupBoxPort");
    s.port.group = {134, 15, 82, 122};
    s.port.groupTabOrder = 0;
    s.port.labelName = QStringLiteral("Delay");
    s.port.label = {15, 74, 27, 13};
    s.port.lpt1 = {15, 22, 58, 16};
    s.port.lpt2 = {15, 45, 58, 15};
    s.port.delay = {15, 89, 53, 21};
    s.port.delayText = QStringLiteral("10");
    s.modeWord = boardlink::ModeAllOutputs;
    s.timer = boardlink::TimerSettings{10, true};
    return s;
}

}  // namespace

// Passes the fixed pause, so all three modes step with the same timing.
void RunStepSequence(std::span<const std::uint8_t> table) {
    boardlink::modules::RunStepSequence(table, kStepPauseMs);
}

TFormStepping::TFormStepping() : DemoForm(Settings()) {
    // One parent makes the three one radio group, apart from the LPT buttons.
    QGroupBox* group =
        addGroupBox(QStringLiteral("GroupBoxStepping"), QStringLiteral("STEPPING"), {15, 15, 91, 122}, 1);
    wave_ =
        addRadioButton(QStringLiteral("RadioButtonWave"), QStringLiteral("Wave"), {15, 22, 58, 16}, 0, group);
    half_ =
        addRadioButton(QStringLiteral("RadioButtonHalf"), QStringLiteral("Half"), {15, 45, 58, 15}, 1, group);
    full_ =
        addRadioButton(QStringLiteral("RadioButtonFull"), QStringLiteral("Full"), {15, 67, 58, 16}, 2, group);
}

// Whatever step a sequence ended on stays on port A between ticks, and the next tick starts from
// the table's first entry.
void TFormStepping::Timer1Timer() {
    // Three independent tests, not a chain; the radio group lets at most one pass.
    if (wave_->isChecked()) RunStepSequence(WaveSteps);
    if (half_->isChecked()) RunStepSequence(HalfSteps);
    if (full_->isChecked()) RunStepSequence(FullSteps);
}

}  // namespace motion::stepping
