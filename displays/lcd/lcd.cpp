/*
 * Puts the window's two text lines onto the LCD module. InitializeModule runs the shared LCD
 * start-up sequence, and the OK button sends both edits through WriteLines, which sets each line's
 * display address and writes one character code per character of its text.
 */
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

constexpr int kLineLength = 16;

}  // namespace

// This works on code points, not UTF-16 units, so a character outside the BMP becomes a single
// '?': "é" (U+00E9) gives 0xE9, while "€" (U+20AC) gives '?'.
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
    // Each edit takes at most sixteen characters, the width of one line.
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
