#pragma once
// A scenario's conditions judged against what the board and the program showed: the state now,
// the state when the span began (the previous step), the bus rows, the program's output.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "checker/scenario.h"
#include "checker/state.h"

namespace checker {

struct Evidence {
    const State& now;
    const State& spanStart;           // the state when the previous step ended
    const std::vector<BusRow>& rows;  // the run's rows, oldest first
    std::size_t spanBegin = 0;        // index of the first row since the previous step
    Ms spanMs = 0;                    // how long since the previous step
    const std::string& output;        // the program's stdout so far (up to the bound)
    std::optional<int> exitCode;      // the program ended, with this code (or 128 + signal)
    bool rowsComplete = true;         // false: rows went by that the checker could not read
};

struct Verdict {
    bool passed = false;
    std::string expected;  // in words
    std::string seen;
    std::optional<std::uint64_t> row;  // the bus row the verdict points at, when there is one
};

Verdict Evaluate(const Condition& c, const Evidence& e);

// "0x05", "1.2.3.4" etc. in the same words for expected and seen.
std::string SegmentsText(const std::array<int, 4>& codes);

}  // namespace checker
