#pragma once
// The board's modules driven over the bus, as the programs and the vantix5 library both do it:
// one routine per job, written against the bus of bus.h (WritePort, ReadPort, the port's sleep).

#include <array>
#include <cstdint>
#include <span>

namespace boardlink::modules {

// Seven-segment display: entry d is the segment code of the decimal digit d, bit 0 = segment a.
inline constexpr std::array<std::uint8_t, 10> SegmentCodes = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                                              0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// One scan of the four digits, codes[0] on digit 0: each digit is selected on port B while port A
// is blank, then lit, then blanked again, so no digit ever shows another digit's pattern.
void SegmentScan(const std::array<std::uint8_t, 4>& codes);

// Stepping motor: each entry is the whole port A byte of one step (phase n on bit n); the last
// leads into the first, so sequence after sequence the rotation goes on without a jump.
inline constexpr std::array<std::uint8_t, 4> WaveSteps = {0x01, 0x02, 0x04, 0x08};
inline constexpr std::array<std::uint8_t, 8> HalfSteps = {0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09};
inline constexpr std::array<std::uint8_t, 4> FullSteps = {0x03, 0x06, 0x0C, 0x09};

// The HD44780 LCD on port A in its 4-bit interface: bit 0 RS, bit 2 E, bits 4-7 D4-D7.
// The controller's execution times, in microseconds, after the falling edge of E.
inline constexpr std::uint32_t kLcdFirstResetNibbleUs = 4100;
inline constexpr std::uint32_t kLcdSecondResetNibbleUs = 100;
inline constexpr std::uint32_t kLcdClearOrHomeUs = 1520;
inline constexpr std::uint32_t kLcdInstructionUs = 37;

// How long the controller stays busy after taking the instruction or character.
std::uint32_t LcdExecutionTimeUs(std::uint8_t byte, bool isCharacter);
// Milliseconds to sleep, besides the bus's own sleeps, after the falling edge of E that hands
// the controller something taking executionUs, before the next falling edge of E may come.
// Between two falling edges the bus sleeps 6 x delayMs at least: only the shortfall is slept,
// rounded up to whole ms, so at any Delay of 1 ms or more nothing is added.
std::uint32_t LcdExtraWaitMs(std::uint32_t executionUs, std::uint8_t delayMs);
// Sends the byte as an instruction (RS 0) / a character (RS 1), and waits for it to execute.
void LcdWriteCommand(std::uint8_t command);
void LcdWriteData(std::uint8_t character);
// Moves the display-memory address: 0x00 is line 1, 0x40 line 2.
void LcdSetAddress(std::uint8_t address);
// The reset sequence into the 4-bit interface, then two lines, display on, cleared, cursor home.
void LcdInitialize();

// The ADC0832 on port C: bit 0 DI, bit 2 CLK, bit 3 CS (active low) out; bit 4 DO in.
inline constexpr std::uint8_t kAdcDataIn = 0x01;
inline constexpr std::uint8_t kAdcClock = 0x04;
inline constexpr std::uint8_t kAdcChipSelect = 0x08;
inline constexpr std::uint8_t kAdcDataOut = 0x10;
// One single-ended conversion of the channel (0 or 1); the result as the converter sends it,
// most significant bit first. Port C's upper half must be an input (mode word 0x88 or 0x89).
std::uint8_t AdcConvert(unsigned channel);

// The 3 x 4 keypad on port C: columns PC0-PC2 driven low to select, rows PC4-PC7 read, 0 while
// a key of the row in the selected column is down. Keys are numbered 4 x column + row.
inline constexpr std::uint8_t kKeypadNoKey = 12;
// The character of each key number: 1 2 3 / 4 5 6 / 7 8 9 / A 0 B as seen on the keypad.
inline constexpr std::array<char, 12> KeypadCharacters = {'1', '4', '7', 'A', '2', '5',
                                                          '8', '0', '3', '6', '9', 'B'};
// Port C values that drive column 0, 1 and 2.
inline constexpr std::array<std::uint8_t, 3> KeypadColumnDrive = {0xF6, 0xF5, 0xF3};
// Drives the columns in turn and gives the number of the first key found down (lowest column,
// then lowest row), or kKeypadNoKey. The columns after the one with the key are not driven.
std::uint8_t KeypadScan();

// Writes every step of the table to port A in order, each followed by pauseMs.
void RunStepSequence(std::span<const std::uint8_t> table, std::uint32_t pauseMs);

}  // namespace boardlink::modules
