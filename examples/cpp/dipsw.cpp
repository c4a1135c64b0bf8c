// Shows the DIP switches on the seven-segment display: 1 for a switch set on, 0 for off. A board
// holds one module at a time, so the PC drives two: the switches on LPT1, the display on LPT2.
// Usage: example-dipsw [seconds]         (runs until stopped when no time is given)
#include <vantix5/vantix5.h>

#include <chrono>
#include <cstdlib>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    vantix5::Board board;
    board.mode(vantix5::kModeAllCInput);  // LPT1: the switches on port C bits 4-7
    board.useLpt(2);
    board.mode(vantix5::kModeAllOutputs);  // LPT2: segments on port A, the position on port B
    do {
        board.useLpt(1);
        const int switches = board.read(vantix5::Port::C) >> 4;  // switch 1 is bit 4
        board.useLpt(2);
        std::array<std::uint8_t, 4> codes{};
        for (int k = 0; k < 4; ++k) codes[k] = vantix5::SegmentCode((switches >> k) & 1);
        vantix5::SegmentScan(board, codes);  // the digits are lit only while they are scanned
    } while (seconds <= 0 || std::chrono::steady_clock::now() < end);
}
