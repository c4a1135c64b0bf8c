#pragma once
// Things a real board would do wrong or not at all (an LCD byte lost while busy, a PPI mode the
// board does not run, a stepper pattern with no position), with the board time they happened.

#include <cstddef>
#include <deque>
#include <string>

#include "common/chips/boardtime.h"

namespace board {

struct Warning {
    Time time;  // since the board started
    std::string text;
};

class WarningLog {
public:
    static constexpr std::size_t kKept = 256;  // the oldest are dropped beyond this

    // started: the board's start, in board time.
    explicit WarningLog(Time started = {}) : started_(started) {}
    // A warning at board time t.
    void add(Time t, std::string text);
    void clear();
    const std::deque<Warning>& recent() const { return recent_; }
    // Warnings ever added, the dropped ones included.
    std::size_t total() const { return total_; }

private:
    Time started_;
    std::deque<Warning> recent_;  // newest last
    std::size_t total_ = 0;       // count since the last clear
};

}  // namespace board
