#pragma once
// lcd-demo: two lines of text on the 16 x 2 character LCD. The HD44780 controller takes its
// 4-bit interface from port A:
//
//   bit 0  RS (0 instruction, 1 character)     bits 1, 3  always 0
//   bit 2  E (the controller takes D4-D7 and RS on its falling edge)
//   bits 4-7  D4-D7, the high nibble of a byte first
//
// Each nibble is three bus writes: E low, E high, E low.

#include <QString>
#include <cstdint>
#include <vector>

#include "boardlink/bus/moduleio.h"
#include "boardlink/frame/form.h"

class QLineEdit;

namespace displays::lcd {

// The bus routines of the LCD, shared with the vantix5 library (modules.h says what each does).
using boardlink::modules::LcdInitialize;
using boardlink::modules::LcdSetAddress;
using boardlink::modules::LcdWriteCommand;
using boardlink::modules::LcdWriteData;

// The LCD's code for each character: its single-byte (Latin-1) code, '?' where it has none.
std::vector<std::uint8_t> LcdCharacterCodes(const QString& text);
// Rewrites both lines from their first position with the characters of the texts.
void WriteLines(const QString& line1, const QString& line2);

class TFormLcd : public boardlink::DemoForm {
    Q_OBJECT
public:
    TFormLcd();

    void ButtonOkClick();

protected:
    void InitializeModule() override;

private:
    QLineEdit* line1_ = nullptr;
    QLineEdit* line2_ = nullptr;
};

}  // namespace displays::lcd
