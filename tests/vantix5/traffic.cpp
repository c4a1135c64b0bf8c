// The same operations as the Python test's, through the C++ library on a board with nothing
// attached, traced to the file given: the two traces must show the same traffic.
// Usage: vantix5_traffic <trace file>
#include <vantix5/vantix5.h>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    vantix5::Options options;
    options.backend = "none";
    options.trace = argv[1];
    options.delayMs = 0;
    options.name = "traffic";
    vantix5::Board board(options);
    board.mode(vantix5::kModeUpperCInput);
    board.write(vantix5::Port::A, 0xA5);
    board.read(vantix5::Port::C);
    vantix5::Leds(board, 0x08);
    vantix5::LcdInit(board);
    vantix5::LcdText(board, 2, "Hi");
    vantix5::SegmentScan(board, {vantix5::SegmentCode(4), 0, 0, vantix5::SegmentCode(2)});
    vantix5::KeypadScan(board);
    vantix5::AdcRead(board, 1);
    vantix5::StepperRun(board, vantix5::StepMode::Half, 1, 3);
    board.useLpt(2);
    board.write(vantix5::Port::B, 0x3C);
    board.sleep(2);
}
