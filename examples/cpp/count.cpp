// Counts in binary on the LEDs, from 0 up to a number (255 unless given).
// Usage: example-count [last]            (the board: LED module)
#include <vantix5/vantix5.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int last = argc > 1 ? std::atoi(argv[1]) : 255;
    if (last < 0 || last > 255) {
        std::fprintf(stderr, "count to 0 .. 255\n");
        return 2;
    }
    vantix5::Board board;
    board.mode(vantix5::kModeAllOutputs);
    for (int n = 0; n <= last; ++n) {
        vantix5::Leds(board, static_cast<std::uint8_t>(n));  // bit k of n lights LED k
        board.sleep(100);
    }
}
