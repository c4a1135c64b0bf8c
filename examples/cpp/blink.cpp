// A running light: one LED after the other, left to right, a few rounds.
// Usage: example-blink [rounds]          (the board: LED module)
#include <vantix5/vantix5.h>

#include <cstdlib>

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    vantix5::Board board;                  // the virtual board; its window opens if none runs
    board.mode(vantix5::kModeAllOutputs);  // ports A, B and C all drive their modules
    for (int round = 0; round < rounds; ++round) {
        for (int led = 0; led < 8; ++led) {
            vantix5::Leds(board, static_cast<std::uint8_t>(1 << led));  // LED k is bit k of port A
            board.sleep(100);
        }
    }
}
