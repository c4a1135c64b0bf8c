/*
 * Builds a window of four numbered boxes and an OK button. Each click reads port C once, and
 * ShowUpperNibble fills the boxes from bits 4 to 7 of that byte. Settings sets no timer, so the
 * board is read only when OK is clicked, and between clicks the boxes keep what they last showed.
 */
#include "inputs/dcin/dcin.h"

#include <QPushButton>

#include "boardlink/bus/bus.h"
#include "boardlink/bus/inputread.h"
#include "boardlink/frame/inputboxes.h"

namespace inputs::dcin {

namespace {

boardlink::FrameSettings Settings() {
    boardlink::FrameSettings s;
    s.formName = QStringLiteral("FormDcin");
    // The caption has a blank after the hyphen; the application title has none.
    s.caption = QStringLiteral("DC- IN");
    s.outerWidth = 229;
    s.outerHeight = 180;
    s.port.groupName = QStringLiteral("GroupBoxPort");
    s.port.group = {119, 15, 83, 120};
    s.port.groupTabOrder = 0;
    s.port.labelName = QStringLiteral("LabelDelay");
    s.port.label = {7, 74, 27, 13};
    s.port.lpt1 = {7, 22, 50, 16};
    s.port.lpt2 = {7, 45, 50, 15};
    s.port.delay = {7, 89, 68, 21};
    s.modeWord = boardlink::ModeUpperCInput;
    return s;
}

// Positions of the four number labels. Each box is placed under its label by taking the label's x,
// so label and box share a column.
constexpr boardlink::Rect kLabels[4] = {{15, 15, 5, 13}, {38, 15, 6, 13}, {60, 15, 6, 13}, {82, 15, 6, 13}};

}  // namespace

TFormDcin::TFormDcin() : DemoForm(Settings()) {
    for (int k = 0; k < 4; ++k) {
        const QString n = QString::number(k + 1);
        addLabel(QStringLiteral("Label") + n, n, kLabels[k]);
        // inputs_[k] belongs to the label k + 1, and ShowUpperNibble fills the boxes in this array
        // order.
        inputs_[k] = addEdit(QStringLiteral("EditIn") + n, QString(), {kLabels[k].x, 30, 16, 21}, 1 + k);
    }
    QPushButton* ok = addButton(QStringLiteral("ButtonOK"), QStringLiteral("OK"), {23, 81, 70, 23}, 5);
    connect(ok, &QPushButton::clicked, this, &TFormDcin::ButtonOKClick);
}

// Reads port C only once, so all four boxes show the same moment.
void TFormDcin::ButtonOKClick() {
    boardlink::ShowUpperNibble(boardlink::ReadInput(boardlink::PortC), inputs_);
}

}  // namespace inputs::dcin
