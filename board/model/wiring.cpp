/*
 * Builds the one-line wiring text for each module from the pin constants, so the text follows any
 * change to them. Small helpers spell a port as "PB", a line as "PA5" and a range as "PA0..PA3",
 * and they format numbers through snprintf. WiringText picks the sentence for the module kind.
 */
#include "board/model/wiring.h"

#include <cstdio>

#include "common/chips/supply.h"

namespace board {

namespace {

using namespace wiring;

constexpr char kPortA = 'A';
constexpr char kPortB = 'B';
constexpr char kPortC = 'C';

// "PB"
std::string Port(char port) {
    return std::string("P") + port;
}

// "PA5"
std::string Line(char port, int bit) {
    // The bit is added to '0' as a single character, so it must be 0..9; the ports here use 0..7.
    return Port(port) + static_cast<char>('0' + bit);
}

// "PA0..PA3": count lines from first.
std::string Lines(char port, int first, int count) {
    // The count must be at least 1: for example, port A, first 4 and count 4 give "PA4..PA7".
    return Line(port, first) + ".." + Line(port, first + count - 1);
}

// "PA4..PA7": the lines of a contiguous mask.
std::string Lines(char port, std::uint8_t mask) {
    // The mask needs at least one set bit, and only the run that starts at its lowest set bit is
    // named. For example, 0xF0 gives first 4 and count 4, so "PA4..PA7".
    int first = 0;
    while (!(mask >> first & 1)) ++first;
    int count = 0;
    while (mask >> (first + count) & 1) ++count;
    return Lines(port, first, count);
}

// The result is formatted into a 32-byte buffer, and snprintf cuts off anything longer.
std::string Number(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string MotorLines() {
    return Line(kPortA, kMotorLeft) + " left, " + Line(kPortA, kMotorRight) + " right";
}

}  // namespace

std::string WiringText(ModuleKind kind) {
    switch (kind) {
        case ModuleKind::Led:
            return Lines(kPortA, 0, 8) + ": LED k lit while bit k is 1";
        case ModuleKind::SsrSwitches:
            // The switches are active low: L1..L4 follow PA0..PA3 and are on while their bit is 0.
            return Lines(kPortA, 0, kSsrCount) + ": L1..L" + std::to_string(kSsrCount) +
                   " on while the bit is 0";
        case ModuleKind::Relay:
            return Line(kPortA, kRelay) + ": energised while 1";
        case ModuleKind::Dac:
            // The supply voltage is printed to two decimals; the output scales it by the code out
            // of 255.
            return Lines(kPortA, 0, 8) + ": output " + Number("%.2f", kSupplyVolts) + " V x code / 255";
        case ModuleKind::SevenSegment:
            return Lines(kPortA, 0, 7) + ": segments a..g, " + Line(kPortA, 7) + ": dp; " + Port(kPortB) +
                   ": digit 0.." + std::to_string(kDigits - 1);
        case ModuleKind::DotMatrix:
            return Line(kPortA, kMatrixData) + " data, " + Line(kPortA, kMatrixShift) + " shift clock, " +
                   Line(kPortA, kMatrixLatch) + " latch, " + Line(kPortA, kMatrixOe) + " /enable, " +
                   Line(kPortA, kMatrixRowReset) + " row reset, " + Line(kPortA, kMatrixRowClock) +
                   " row clock";
        case ModuleKind::Lcd:
            return Line(kPortA, kLcdRs) + " RS, " + Line(kPortA, kLcdE) + " E, " +
                   Lines(kPortA, kLcdDataLines) + " D4..D7";
        case ModuleKind::DipSwitches:
            return Lines(kPortC, kFirstSwitchBit, 4) + ": switch 1..4, ON reads 1";
        case ModuleKind::DcInputs:
            return Lines(kPortC, kFirstSwitchBit, 4) + ": input 1..4, a voltage reads 1";
        case ModuleKind::Keypad:
            return Lines(kPortC, kFirstColumnBit, 3) + ": columns driven low, " +
                   Lines(kPortC, kFirstRowBit, 4) + ": rows";
        case ModuleKind::Adc:
            return Line(kPortC, kAdcCs) + " /CS, " + Line(kPortC, kAdcClk) + " CLK, " + Line(kPortC, kAdcDi) +
                   " DI, " + Line(kPortC, kAdcDo) + " DO";
        case ModuleKind::OnOffMotor:
            return MotorLines();
        case ModuleKind::SpeedMotor:
            return MotorLines() + ", " + Port(kPortB) + ": speed code / 255";
        case ModuleKind::Stepper:
            // %g prints 7.5 and 3.75 without trailing zeros; the full step is twice the half step.
            return Lines(kPortA, kPhaseLines) + ": coil phases A..D, " +
                   Number("%g", 2 * kDegreesPerHalfStep) + " degrees a full step, " +
                   Number("%g", kDegreesPerHalfStep) + " a half step";
        case ModuleKind::Speaker:
            return Line(kPortA, kSpeaker) + ": the cone follows the level";
    }
    // A kind that the switch does not name gets an empty text.
    return {};
}

}  // namespace board
