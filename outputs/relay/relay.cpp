/*
 * Builds the relay demo: one check box and an OK button over the shared port frame from
 * Settings(). On OK the box state goes through RelayByte and is written to port A. Because the
 * whole byte is written, each click also clears every port A bit other than bit 4.
 */
#include "outputs/relay/relay.h"

#include <QCheckBox>
#include <QPushButton>

#include "boardlink/bus/bus.h"

namespace outputs::relay {

namespace {

boardlink::FrameSettings Settings() {
    boardlink::FrameSettings s;
    s.formName = QStringLiteral("FormRelay");
    s.caption = QStringLiteral("Relay");
    s.outerWidth = 225;
    s.outerHeight = 179;
    s.port.groupName = QStringLiteral("GroupBox1");
    s.port.group = {119, 7, 83, 120};
    s.port.groupTabOrder = 1;
    s.port.labelName = QStringLiteral("Label1");
    s.port.label = {15, 74, 27, 13};
    s.port.lpt1 = {15, 22, 58, 16};
    s.port.lpt2 = {15, 45, 58, 15};
    s.port.delay = {15, 89, 53, 21};
    s.modeWord = boardlink::ModeAllOutputs;
    return s;
}

}  // namespace

// Examples: on gives 0x10, off gives 0x00.
std::uint8_t RelayByte(bool on) {
    return on ? 0x10 : 0x00;
}

TFormRelay::TFormRelay() : DemoForm(Settings()) {
    relay_ =
        addCheckBox(QStringLiteral("CheckBoxRelay"), QStringLiteral("Relay ON/OFF"), {15, 47, 98, 16}, 0);
    QPushButton* ok = addButton(QStringLiteral("ButtonOK"), QStringLiteral("OK"), {22, 81, 70, 23}, 2);
    connect(ok, &QPushButton::clicked, this, &TFormRelay::ButtonOKClick);
}

void TFormRelay::ButtonOKClick() {
    // The check box is read only when OK is clicked, so toggling it alone changes nothing on the
    // port.
    boardlink::WritePort(RelayByte(relay_->isChecked()), boardlink::PortA);
}

}  // namespace outputs::relay
