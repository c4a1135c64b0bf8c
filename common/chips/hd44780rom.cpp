/*
 * Maps a Unicode character to the LCD ROM's character code. Printable ASCII up to 0x7D, except
 * backslash, maps to itself, and other characters are looked up in kBeyondAscii.
 * RomCharactersBeyondAscii exposes that table.
 */
#include "common/chips/hd44780rom.h"

#include <array>

namespace board {

namespace {

constexpr std::array<RomCharacter, 31> kBeyondAscii{{
    {U'¥', 0x5C},  {U'→', 0x7E},  {U'←', 0x7F}, {U'。', 0xA1}, {U'「', 0xA2}, {U'」', 0xA3}, {U'、', 0xA4},
    {U'・', 0xA5}, {U'ー', 0xB0}, {U'°', 0xDF}, {U'α', 0xE0},  {U'ä', 0xE1},  {U'β', 0xE2},  {U'ß', 0xE2},
    {U'ε', 0xE3},  {U'µ', 0xE4},  {U'μ', 0xE4}, {U'σ', 0xE5},  {U'ρ', 0xE6},  {U'√', 0xE8},  {U'¢', 0xEC},
    {U'ñ', 0xEE},  {U'ö', 0xEF},  {U'θ', 0xF2}, {U'∞', 0xF3},  {U'Ω', 0xF4},  {U'ü', 0xF5},  {U'Σ', 0xF6},
    {U'π', 0xF7},  {U'÷', 0xFD},  {U'█', 0xFF},
}};

}  // namespace

std::span<const RomCharacter> RomCharactersBeyondAscii() {
    return kBeyondAscii;
}

std::optional<std::uint8_t> RomCode(char32_t character) {
    // The ROM puts the yen sign and the arrows where ASCII has backslash and tilde.
    if (character >= 0x20 && character <= 0x7D && character != U'\\')
        return static_cast<std::uint8_t>(character);
    // A linear search where the first match wins. Anything not found gives nothing: a tab, a tilde
    // or backslash unless the table lists it.
    for (const RomCharacter& entry : kBeyondAscii)
        if (entry.character == character) return entry.code;
    return std::nullopt;
}

}  // namespace board
