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

#include "boardlink/frame/form.h"

class QLineEdit;

namespace displays::lcd {

// The controller's execution times, in microseconds, after the falling edge of E.
inline constexpr std::uint32_t kFirstResetNibbleUs = 4100;
inline constexpr std::uint32_t kSecondResetNibbleUs = 100;
inline constexpr std::uint32_t kClearOrHomeUs = 1520;
inline constexpr std::uint32_t kInstructionUs = 37;

// How long the controller stays busy after taking the instruction or character.
std::uint32_t ExecutionTimeUs(std::uint8_t byte, bool isCharacter);

// Milliseconds to sleep, besides the bus's own sleeps, after the falling edge of E that hands
// the controller something taking executionUs, before the next falling edge of E may come.
// Between two falling edges the bus sleeps 6 x delayMs at least: the second half of the write
// that lowers E, the two writes that set the next nibble and raise E, and the first half of
// the write that lowers it again. Only the shortfall is slept, rounded up to whole ms, so at
// any Delay of 1 ms or more nothing is added.
std::uint32_t ExtraWaitMs(std::uint32_t executionUs, std::uint8_t delayMs);

// Sends the byte as an instruction (RS 0) / a character (RS 1), and waits for it to execute.
void LcdWriteCommand(std::uint8_t command);
void LcdWriteData(std::uint8_t character);
// Moves the display-memory address: 0x00 is line 1, 0x40 line 2.
void LcdSetAddress(std::uint8_t address);
// The reset sequence into the 4-bit interface, then two lines, display on, cleared, cursor home.
void LcdInitialize();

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
