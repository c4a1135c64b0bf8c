#pragma once
// What the reader programs share: four inputs on port C bits 4 to 7, each shown as "1" or "0"
// in a box of its own. Bits 0 to 3 never reach the boxes.

#include <QString>
#include <array>
#include <cstdint>

class QLineEdit;

namespace boardlink {

// The texts for bits 4 to 7 of a byte read, bit 4 first: "1" for a set bit, "0" for a clear one.
std::array<QString, 4> UpperNibbleTexts(std::uint8_t value);

// Sets all four boxes from bits 4 to 7, box 1 (bit 4) first, whether or not a text changed.
void ShowUpperNibble(std::uint8_t value, const std::array<QLineEdit*, 4>& boxes);

}  // namespace boardlink
