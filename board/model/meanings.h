#pragma once
// What a record of the board's history means, in words, as the bus monitor's rows show it: the
// board's own words for the register (a mode word, a write to an input port), then the words of the
// module plugged in, which the board replayed up to the record gives.

#include <string>

#include "board/model/board.h"
#include "board/model/record.h"

namespace board {

// The record in words, with after the board right after it: "PA <- 0x19: LED0, LED3, LED4 on".
std::string MeaningOf(const Record& r, const Board& after);

// 0..3 as "PA", "PB", "PC", "control".
const char* RegisterName(unsigned address);

}  // namespace board
