/*
 * Helpers for the module interfaces. The stepper's half-step target sums the phase pulls into a
 * direction: A with B gives x = 1, y = 1, so kHalfStep[2][2] = 1, between A's 0 and B's 2.
 */
#include "board/model/modules.h"

namespace board {

int StepperTarget(std::uint8_t phases) {
    // Phases A..D pull at 0, 90, 180 and 270 electrical degrees.
    const int x = (phases & 1) - (phases >> 2 & 1);
    const int y = (phases >> 1 & 1) - (phases >> 3 & 1);
    static constexpr int kHalfStep[3][3] = {{5, 6, 7}, {4, -1, 0}, {3, 2, 1}};
    return kHalfStep[y + 1][x + 1];
}

bool KeypadModule::press(char key, bool down) {
    for (int i = 0; i < 12; ++i)
        if (kKeypadLayout[i] == key) {
            down_[i] = down;
            return true;
        }
    return false;
}

}  // namespace board
