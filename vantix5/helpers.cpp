// The module helpers: each is a few bus operations in the order the board's wiring needs them.
// The LCD, ADC, keypad and stepper routines are the ones the demo programs run (boardlink/bus/moduleio.cpp).

#include <QList>
#include <QString>

#include <vantix5/vantix5.h>
#include "boardlink/bus/bus.h"
#include "boardlink/bus/moduleio.h"
#include "common/chips/hd44780rom.h"
#include "common/chips/supply.h"
#include "vantix5/state.h"

namespace vantix5 {

namespace modules = boardlink::modules;

// A single port A write; unlike the other helpers it takes no BusUse and calls no flush, so the
// byte goes out as Board::write sends it.
void Leds(Board& board, std::uint8_t pattern) {
    board.write(Port::A, pattern);
}

std::uint8_t SegmentCode(int digit) {
    // The range check comes before the table lookup, so the index into SegmentCodes is always 0 to
    // 9; for example, 10 or -1 throws ArgumentError.
    if (digit < 0 || digit > 9)
        throw ArgumentError("a segment digit is 0 to 9, not " + std::to_string(digit));
    return modules::SegmentCodes[static_cast<std::size_t>(digit)];
}

void SegmentScan(Board& board, const std::array<std::uint8_t, 4>& codes) {
    // The modules routines are given no Board, so each helper makes a BusUse on its board first
    // and calls them while it lives.
    BusUse use(board);
    modules::SegmentScan(codes);
    // Sends the writes still on their way before returning, so the pass has reached the board when
    // the call ends.
    board.flush();
}

void LcdInit(Board& board) {
    BusUse use(board);
    modules::LcdInitialize();
    board.flush();
}

void LcdText(Board& board, int line, std::string_view text) {
    // The line is checked before the bus is taken, so a bad line throws without touching the
    // board.
    if (line != 1 && line != 2) throw ArgumentError("an LCD line is 1 or 2, not " + std::to_string(line));
    BusUse use(board);
    modules::LcdSetAddress(line == 1 ? 0x00 : 0x40);
    // Decoding into code points makes a multibyte character one LCD code; for example, "°C" sends
    // two codes, not three, and characters past the 16th are still sent.
    const QString characters = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (const char32_t c : characters.toUcs4()) modules::LcdWriteData(board::RomCode(c).value_or('?'));
    board.flush();
}

void LcdCommand(Board& board, std::uint8_t instruction) {
    BusUse use(board);
    modules::LcdWriteCommand(instruction);
    board.flush();
}

void LcdCharacter(Board& board, std::uint8_t code) {
    BusUse use(board);
    modules::LcdWriteData(code);
    board.flush();
}

char KeypadScan(Board& board) {
    BusUse use(board);
    const std::uint8_t key = modules::KeypadScan();
    // A key index at or past the end of KeypadCharacters gives 0, the same answer as no key.
    return key < modules::KeypadCharacters.size() ? modules::KeypadCharacters[key] : 0;
}

std::uint8_t AdcRead(Board& board, int channel) {
    if (channel != 0 && channel != 1)
        throw ArgumentError("an ADC channel is 0 or 1, not " + std::to_string(channel));
    BusUse use(board);
    return modules::AdcConvert(static_cast<unsigned>(channel));
}

double AdcVolts(std::uint8_t value) {
    // 0 gives 0 V, and 255 gives exactly kSupplyVolts.
    return value * board::kSupplyVolts / 255.0;
}

std::vector<std::uint8_t> StepperSequence(StepMode mode) {
    switch (mode) {
        case StepMode::Wave:
            return {modules::WaveSteps.begin(), modules::WaveSteps.end()};
        case StepMode::Half:
            return {modules::HalfSteps.begin(), modules::HalfSteps.end()};
        case StepMode::Full:
            break;
    }
    // Full, and any value outside the three cases, reaches this return, so the function always
    // returns a sequence.
    return {modules::FullSteps.begin(), modules::FullSteps.end()};
}

void StepperRun(Board& board, StepMode mode, int sequences, unsigned pauseMs) {
    // Zero sequences is allowed; it takes the bus, runs no step and flushes.
    if (sequences < 0)
        throw ArgumentError("a number of sequences is 0 or more, not " + std::to_string(sequences));
    BusUse use(board);
    // The sequence is built once, outside the loop, and every run reuses it.
    const std::vector<std::uint8_t> steps = StepperSequence(mode);
    for (int i = 0; i < sequences; ++i) modules::RunStepSequence(steps, pauseMs);
    board.flush();
}

}  // namespace vantix5
