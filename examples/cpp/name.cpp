// Writes a name on the LCD's first line, and a second line if one is given.
// Usage: example-name [name] [second line]
#include <vantix5/vantix5.h>

int main(int argc, char** argv) {
    vantix5::Options options;
    options.delayMs = 0;  // the LCD routine waits as long as the controller needs, no longer
    vantix5::Board board(options);
    board.mode(vantix5::kModeAllOutputs);  // the LCD on port A
    vantix5::LcdInit(board);
    vantix5::LcdText(board, 1, argc > 1 ? argv[1] : "VANTIX-5");
    if (argc > 2) vantix5::LcdText(board, 2, argv[2]);
}
