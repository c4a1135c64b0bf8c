#include "displays/lcd/lcd.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "boardlink/bus/bus.h"

namespace displays::lcd {

namespace {

boardlink::FrameSettings Settings() {
    boardlink::FrameSettings s;
    s.formName = QStringLiteral("FormLcd");
    s.caption = QStringLiteral("LCD");
    s.outerWidth = 265;
    s.outerHeight = 195;
    s.port.groupName = QStringLiteral("GroupBoxPort");
    s.port.group = {156, 15, 83, 130};
    s.port.groupTabOrder = 0;
    s.port.labelName = QStringLiteral("LabelDelay");
    s.port.label = {15, 74, 27, 13};
    s.port.lpt1 = {15, 22, 58, 16};
    s.port.lpt2 = {15, 45, 58, 15};
    s.port.delay = {15, 89, 53, 21};
    s.port.delayText = QStringLiteral("10");
    s.modeWord = boardlink::ModeAllOutputs;
    return s;
}

constexpr std::uint8_t kRs = 0x01;
constexpr std::uint8_t kE = 0x04;
constexpr int kLineLength = 16;

constexpr std::uint8_t kClearDisplay = 0x01;
constexpr std::uint8_t kReturnHome = 0x02;  // bit 0 is ignored
constexpr std::uint8_t kSetAddress = 0x80;

// Puts the nibble (bits 4-7 of value) on D4-D7 and pulses E; the controller takes it as E falls.
// Then sleeps whatever the bus's own pacing leaves short of the controller's time.
void WriteNibble(std::uint8_t value, std::uint8_t rs, std::uint32_t executionUs) {
    const auto lines = static_cast<std::uint8_t>((value & 0xF0) | rs);
    boardlink::WritePort(lines, boardlink::PortA);
    boardlink::WritePort(lines | kE, boardlink::PortA);
    boardlink::WritePort(lines, boardlink::PortA);
    if (const std::uint32_t extra = ExtraWaitMs(executionUs, boardlink::DelayTime))
        boardlink::CurrentPortIo().sleep(extra);
}

// In the 4-bit interface the controller is not busy between the two nibbles of a byte.
void WriteByte(std::uint8_t byte, std::uint8_t rs, std::uint32_t executionUs) {
    WriteNibble(byte, rs, 0);
    WriteNibble(static_cast<std::uint8_t>(byte << 4), rs, executionUs);
}

}  // namespace

std::uint32_t ExecutionTimeUs(std::uint8_t byte, bool isCharacter) {
    if (!isCharacter && (byte == kClearDisplay || (byte & 0xFE) == kReturnHome)) return kClearOrHomeUs;
    return kInstructionUs;
}

std::uint32_t ExtraWaitMs(std::uint32_t executionUs, std::uint8_t delayMs) {
    const std::uint32_t busUs = 6u * delayMs * 1000u;
    if (executionUs <= busUs) return 0;
    return (executionUs - busUs + 999u) / 1000u;
}

void LcdWriteCommand(std::uint8_t command) {
    WriteByte(command, 0, ExecutionTimeUs(command, false));
}

void LcdWriteData(std::uint8_t character) {
    WriteByte(character, kRs, ExecutionTimeUs(character, true));
}

void LcdSetAddress(std::uint8_t address) {
    LcdWriteCommand(static_cast<std::uint8_t>(address | kSetAddress));
}

void LcdInitialize() {
    // The controller may be in its 8-bit interface, where every E pulse is a whole function-set
    // instruction (D0-D3 unwired, read as 0): the nibbles 3, 3, 3, 2 each take their own time,
    // the last one switching to the 4-bit interface.
    WriteNibble(0x30, 0, kFirstResetNibbleUs);
    WriteNibble(0x30, 0, kSecondResetNibbleUs);
    WriteNibble(0x30, 0, kInstructionUs);
    WriteNibble(0x20, 0, kInstructionUs);
    LcdWriteCommand(0x28);  // 4-bit interface, two lines, 5 x 8 dots
    LcdWriteCommand(0x08);  // display off
    LcdWriteCommand(kClearDisplay);
    LcdWriteCommand(kReturnHome);
    LcdWriteCommand(0x0F);  // display on, cursor on and blinking
}

std::vector<std::uint8_t> LcdCharacterCodes(const QString& text) {
    std::vector<std::uint8_t> codes;
    for (const char32_t c : text.toUcs4()) codes.push_back(c <= 0xFF ? static_cast<std::uint8_t>(c) : '?');
    return codes;
}

void WriteLines(const QString& line1, const QString& line2) {
    LcdSetAddress(0x00);
    for (const std::uint8_t code : LcdCharacterCodes(line1)) LcdWriteData(code);
    LcdSetAddress(0x40);
    for (const std::uint8_t code : LcdCharacterCodes(line2)) LcdWriteData(code);
}

TFormLcd::TFormLcd() : DemoForm(Settings()) {
    QPushButton* ok = addButton(QStringLiteral("ButtonOk"), QStringLiteral("OK"), {37, 120, 70, 23}, 1);
    addLabel(QStringLiteral("LabelLine1"), QStringLiteral("LINE1"), {15, 15, 29, 13});
    line1_ = addEdit(QStringLiteral("EditLine1"), QStringLiteral("QORVEL VANTIX-5"), {15, 38, 112, 21}, 2);
    addLabel(QStringLiteral("LabelLine2"), QStringLiteral("LINE2"), {15, 68, 30, 13});
    line2_ = addEdit(QStringLiteral("EditLine2"), QStringLiteral("Vesper Example"), {15, 91, 112, 21}, 3);
    line1_->setMaxLength(kLineLength);
    line2_->setMaxLength(kLineLength);
    connect(ok, &QPushButton::clicked, this, &TFormLcd::ButtonOkClick);
}

void TFormLcd::InitializeModule() {
    LcdInitialize();
}

void TFormLcd::ButtonOkClick() {
    WriteLines(line1_->text(), line2_->text());
}

}  // namespace displays::lcd
