#pragma once
// The board's wiring as the modules, the board window and the control protocol all see it.

#include <array>

namespace board {

// The keypad's keys by position, row * 3 + column, rows top to bottom: 1 2 3 / 4 5 6 / 7 8 9 / A 0 B.
inline constexpr std::array<char, 12> kKeypadLayout{'1', '2', '3', '4', '5', '6',
                                                    '7', '8', '9', 'A', '0', 'B'};

}  // namespace board
