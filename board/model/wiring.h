#pragma once
// The board's wiring: which PPI line each module hangs on, as the modules, the board window and the
// control protocol all see it.

#include <array>
#include <cstdint>

namespace board {

// The keypad's keys by position, row * 3 + column, rows top to bottom: 1 2 3 / 4 5 6 / 7 8 9 / A 0 B.
inline constexpr std::array<char, 12> kKeypadLayout{'1', '2', '3', '4', '5', '6',
                                                    '7', '8', '9', 'A', '0', 'B'};

namespace wiring {
// LEDs and DAC: the whole of PA.
// AC switches: PA0..PA3 = L1..L4, on while low.
inline constexpr int kSsrCount = 4;
// Relay: PA4, energised while high.
inline constexpr int kRelay = 4;
// Seven-segment: PA = a..g, dp; PB = digit number 0..3.
inline constexpr int kDigits = 4;
// Dot matrix, all on PA.
inline constexpr int kMatrixOe = 0;        // output enable, active low
inline constexpr int kMatrixShift = 1;     // shift clock, rising
inline constexpr int kMatrixLatch = 2;     // latch, rising
inline constexpr int kMatrixData = 5;      // serial column data
inline constexpr int kMatrixRowReset = 6;  // row counter reset, high
inline constexpr int kMatrixRowClock = 7;  // row clock, rising
inline constexpr int kFirstRowOutput = 1;  // rows 0..6 hang on counter outputs 1..7
inline constexpr int kRows = 7;
// LCD: PA0 RS, PA2 E, PA4..PA7 = D4..D7, R/W tied low, D0..D3 not connected (low).
inline constexpr int kLcdRs = 0;
inline constexpr int kLcdE = 2;
inline constexpr std::uint8_t kLcdDataLines = 0xF0;
// DIP switches and DC inputs: PC4..PC7 = 1..4.
inline constexpr int kFirstSwitchBit = 4;
// Keypad: PC0..PC2 columns (selected while driven low), PC4..PC7 rows (pulled up).
inline constexpr int kFirstColumnBit = 0;
inline constexpr int kFirstRowBit = 4;
// ADC0832: PC3 /CS, PC2 CLK, PC0 DI, PC4 DO.
inline constexpr int kAdcCs = 3;
inline constexpr int kAdcClk = 2;
inline constexpr int kAdcDi = 0;
inline constexpr int kAdcDo = 4;
// DC motors: PA0 left, PA1 right; the speed module takes its speed from PB.
inline constexpr int kMotorLeft = 0;
inline constexpr int kMotorRight = 1;
// Stepping motor: PA0..PA3 = phases A..D.
inline constexpr std::uint8_t kPhaseLines = 0x0F;
inline constexpr double kDegreesPerHalfStep = 3.75;  // 7.5 degrees per full step, 48 per turn
// Speaker: PA5.
inline constexpr int kSpeaker = 5;
}  // namespace wiring

}  // namespace board
