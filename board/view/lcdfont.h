#pragma once
// A 5 x 8 dot font for the LCD's character codes (the A00 character set): ASCII from 0x20 to
// 0x7D with the yen sign at 0x5C, the right and left arrows at 0x7E and 0x7F, the signs among
// the katakana, and the Greek letters, umlauts and signs of 0xE0..0xFF that text is written with
// (common/chips/hd44780rom.h). Codes with no glyph here show a placeholder box; the empty
// code ranges of the character ROM show nothing.

#include <array>
#include <cstdint>

namespace board::view {

// Dot rows top to bottom; bit 4 is the leftmost column. Row 7 is the cursor's row.
using Glyph = std::array<std::uint8_t, 8>;

const Glyph& LcdGlyph(std::uint8_t code);
// The box shown for codes we have no glyph for (CGRAM codes, most katakana).
const Glyph& PlaceholderGlyph();

}  // namespace board::view
