#pragma once
// Board time: nanoseconds of the PC's monotonic clock, carried by every port access. The model
// never reads a clock of its own.

#include <chrono>
#include <cstdint>

namespace board {

using Time = std::chrono::nanoseconds;
using namespace std::chrono_literals;

// to - from, held at the ends of the range: time stamps come from outside and may be anything.
inline Time Elapsed(Time from, Time to) {
    std::int64_t d = 0;
    if (__builtin_sub_overflow(to.count(), from.count(), &d)) return from > to ? Time::min() : Time::max();
    return Time(d);
}

// t + d, held at the ends of the range.
inline Time Later(Time t, Time d) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(t.count(), d.count(), &sum)) return d > Time{} ? Time::max() : Time::min();
    return Time(sum);
}

}  // namespace board
