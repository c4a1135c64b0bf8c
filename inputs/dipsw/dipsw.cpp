/*
 * Builds a window whose timer buttons start and stop a 10 ms tick. Each tick reads port C and
 * copies bits 4 to 7 into four boxes through ShowUpperNibble. Its mode word is ModeAllCInput,
 * where the other input windows use ModeUpperCInput.
 */
#include "inputs/dipsw/dipsw.h"

#include <QGroupBox>

#include "boardlink/bus/bus.h"
#include "boardlink/bus/inputread.h"
#include "boardlink/frame/inputboxes.h"

namespace inputs::dipsw {

namespace {

boardlink::FrameSettings Settings() {
    boardlink::FrameSettings s;
    s.formName = QStringLiteral("FormDipswitch");
    s.caption = QStringLiteral("DIP SWITCH");
    s.outerWidth = 258;
    s.outerHeight = 179;
    s.port.groupName = QStringLiteral("Port");
    s.port.group = {149, 7, 84, 120};
    s.port.groupTabOrder = 0;
    s.port.labelName = QStringLiteral("Label1");
    s.port.label = {15, 74, 27, 13};
    s.port.lpt1 = {15, 22, 58, 16};
    s.port.lpt2 = {15, 45, 58, 15};
    s.port.delay = {15, 89, 53, 21};
    s.modeWord = boardlink::ModeAllCInput;
    s.timer = boardlink::TimerSettings{10, false};
    return s;
}

// Left edges of the four switch boxes inside the group. The other values of each box's rectangle
// are the same for all four.
constexpr int kSwitchLefts[4] = {7, 30, 52, 74};

}  // namespace

TFormDipswitch::TFormDipswitch() : DemoForm(Settings()) {
    QGroupBox* group =
        addGroupBox(QStringLiteral("GroupBoxDipsw"), QStringLiteral("DIP SWITCH"), {15, 7, 105, 120}, 1);
    addTimerButtons({15, 59, 70, 24}, 1, {15, 89, 70, 23}, 0, group);
    // switches_[k] is the box named EditDipsw k + 1, so switches_[0] is the box of switch 1.
    for (int k = 0; k < 4; ++k)
        switches_[k] = addEdit(QStringLiteral("EditDipsw%1").arg(k + 1), QString(),
                               {kSwitchLefts[k], 22, 16, 21}, 2 + k, group);
    // Greyed and closed to input, yet the ticks still set its text.
    switches_[0]->setEnabled(false);
}

// Every tick rewrites all four boxes, so a switch change shows within one tick.
void TFormDipswitch::Timer1Timer() {
    boardlink::ShowUpperNibble(boardlink::ReadInput(boardlink::PortC), switches_);
}

}  // namespace inputs::dipsw
