#pragma once
// Board time: nanoseconds of the PC's monotonic clock, carried by every port access. The model
// never reads a clock of its own.

#include <chrono>

namespace board {

using Time = std::chrono::nanoseconds;
using namespace std::chrono_literals;

}  // namespace board
