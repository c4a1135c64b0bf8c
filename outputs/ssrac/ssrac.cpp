/*
 * Builds the SSRAC demo: four check boxes, L1 to L4, at the rects in kSwitches, and an OK button.
 * switches_ is filled in the constructor with index k holding L(k+1), which maps to port A bit k.
 * On OK, ButtonOKClick reads the four boxes, inverts them through SwitchByte and writes the byte
 * to port A.
 */
#include "outputs/ssrac/ssrac.h"

#include <QCheckBox>
#include <QPushButton>

#include "boardlink/bus/bus.h"

namespace outputs::ssrac {

namespace {

boardlink::FrameSettings Settings() {
    boardlink::FrameSettings s;
    s.formName = QStringLiteral("FormSsrac");
    s.caption = QStringLiteral("SSRAC");
    s.outerWidth = 209;
    s.outerHeight = 195;
    s.port.groupName = QStringLiteral("GroupBoxPort");
    s.port.group = {103, 15, 83, 128};
    s.port.groupTabOrder = 0;
    s.port.labelName = QStringLiteral("LabelDelay");
    s.port.label = {7, 74, 27, 13};
    s.port.lpt1 = {15, 22, 58, 16};
    s.port.lpt2 = {15, 45, 58, 15};
    s.port.delay = {7, 97, 68, 21};
    s.modeWord = boardlink::ModeAllOutputs;
    return s;
}

// Rects for L1 to L4 in order; the third box is wider than the others.
constexpr boardlink::Rect kSwitches[4] = {
    {30, 15, 31, 16}, {30, 37, 31, 16}, {30, 59, 38, 16}, {30, 82, 31, 16}};

}  // namespace

// Example: L1 and L3 checked gives on = 0x05, then 0xFF ^ 0x05 = 0xFA; none checked gives 0xFF and
// all four give 0xF0.
std::uint8_t SwitchByte(const std::array<bool, 4>& checked) {
    std::uint8_t on = 0;
    for (int k = 0; k < 4; ++k)
        if (checked[k]) on |= static_cast<std::uint8_t>(1u << k);
    // XOR with 0xFF flips every bit, and bits 4 to 7 are never set in on, so they always come out
    // 1.
    return static_cast<std::uint8_t>(0xFF ^ on);
}

TFormSsrac::TFormSsrac() : DemoForm(Settings()) {
    // Names and captions count from 1, while the array and the bit count from 0.
    for (int k = 0; k < 4; ++k)
        switches_[k] = addCheckBox(QStringLiteral("CheckBoxL%1").arg(k + 1), QStringLiteral("L%1").arg(k + 1),
                                   kSwitches[k], 1 + k);
    QPushButton* ok = addButton(QStringLiteral("ButtonOK"), QStringLiteral("OK"), {15, 111, 70, 24}, 5);
    connect(ok, &QPushButton::clicked, this, &TFormSsrac::ButtonOKClick);
}

void TFormSsrac::ButtonOKClick() {
    std::array<bool, 4> checked{};
    for (int k = 0; k < 4; ++k) checked[k] = switches_[k]->isChecked();
    boardlink::WritePort(SwitchByte(checked), boardlink::PortA);
}

}  // namespace outputs::ssrac
