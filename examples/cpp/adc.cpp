// Prints the voltages at the ADC0832's two inputs (the knobs of the board window), twice a second.
// Usage: example-adc [readings]          (runs until stopped when no number is given)
#include <vantix5/vantix5.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int readings = argc > 1 ? std::atoi(argv[1]) : 0;
    vantix5::Board board;
    board.mode(vantix5::kModeUpperCInput);  // port C: DI, CLK and CS out (bits 0-3), DO in (bit 4)
    for (int n = 0; readings <= 0 || n < readings; ++n) {
        const std::uint8_t ch0 = vantix5::AdcRead(board, 0);
        const std::uint8_t ch1 = vantix5::AdcRead(board, 1);
        std::printf("CH0 %3d = %.2f V   CH1 %3d = %.2f V\n", ch0, vantix5::AdcVolts(ch0), ch1,
                    vantix5::AdcVolts(ch1));
        std::fflush(stdout);
        if (n + 1 != readings) board.sleep(500);
    }
}
