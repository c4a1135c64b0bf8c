/*
 * Counts each rising CLK edge seen while RESET is low, wrapping from 9 to 0; RESET high forces
 * output 0.
 */
#include "common/chips/rowcounter4017.h"

namespace board {

void RowCounter4017::reset() {
    resetPin_ = false;
    clock_ = false;
    count_ = 0;
}

void RowCounter4017::setReset(bool level) {
    resetPin_ = level;
    if (level) count_ = 0;
}

void RowCounter4017::setClock(bool level) {
    if (!clock_ && level && !resetPin_) count_ = (count_ + 1) % 10;
    clock_ = level;
}

}  // namespace board
