/*
 * Builds the LED demo: an OK button and eight check boxes, LED0 to LED7, stacked at the tops in
 * kLedTops. leds_ is filled once in the constructor and read on every click. OnClickButton reads
 * all eight boxes, packs them with LedByte and writes the result to port A in one call.
 */
#include "outputs/led/led.h"

#include <QCheckBox>
#include <QPushButton>

#include "boardlink/bus/bus.h"

namespace outputs::led {

namespace {

boardlink::FrameSettings Settings() {
    boardlink::FrameSettings s;
    s.formName = QStringLiteral("FormLed");
    s.caption = QStringLiteral("LED");
    s.outerWidth = 234;
    s.outerHeight = 235;
    s.port.groupName = QStringLiteral("GroupBox1");
    s.port.group = {111, 15, 90, 128};
    s.port.groupTabOrder = 1;
    s.port.labelName = QStringLiteral("Label1");
    s.port.label = {15, 82, 27, 13};
    s.port.lpt1Name = QStringLiteral("Lpt1");
    s.port.lpt1 = {15, 22, 58, 16};
    s.port.lpt2Name = QStringLiteral("Lpt2");
    s.port.lpt2 = {15, 52, 58, 16};
    s.port.delay = {15, 97, 61, 21};
    s.port.delayText = QStringLiteral("10");
    s.modeWord = boardlink::ModeAllOutputs;
    return s;
}

// Top edge of box k, indexed the same way as the LED and bit numbers.
constexpr int kLedTops[8] = {15, 37, 59, 82, 104, 126, 149, 171};

}  // namespace

// Sets bit k for each checked box, e.g. LED0 and LED2 checked gives 0b101 = 0x05; none checked
// gives 0, all checked 0xFF.
std::uint8_t LedByte(const std::array<bool, 8>& checked) {
    std::uint8_t value = 0;
    for (int k = 0; k < 8; ++k)
        if (checked[k]) value |= static_cast<std::uint8_t>(1u << k);
    return value;
}

TFormLed::TFormLed() : DemoForm(Settings()) {
    QPushButton* ok = addButton(QStringLiteral("Button1"), QStringLiteral("OK"), {119, 163, 75, 24}, 0);
    connect(ok, &QPushButton::clicked, this, &TFormLed::OnClickButton);
    for (int k = 0; k < 8; ++k) {
        // Box 6 alone is 15 pixels high, the rest 16.
        const int height = k == 6 ? 15 : 16;
        leds_[k] = addCheckBox(QStringLiteral("CheckBoxLed%1").arg(k), QStringLiteral("LED%1").arg(k),
                               {23, kLedTops[k], 66, height}, 2 + k);
    }
}

void TFormLed::OnClickButton() {
    std::array<bool, 8> checked{};
    // Box states are read at click time and never cached, so the byte always matches what is
    // shown.
    for (int k = 0; k < 8; ++k) checked[k] = leds_[k]->isChecked();
    boardlink::WritePort(LedByte(checked), boardlink::PortA);
}

}  // namespace outputs::led
