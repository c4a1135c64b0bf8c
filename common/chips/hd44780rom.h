#pragma once
// The HD44780's character ROM as the board has it (the A00 set): which code shows a character.
// ASCII 0x20..0x7D, but the yen sign at 0x5C (no backslash) and the arrows at 0x7E and 0x7F (no
// tilde); katakana and their signs at 0xA1..0xDF; Greek letters, umlauts and signs at 0xE0..0xFF.

#include <cstdint>
#include <optional>
#include <span>

namespace board {

struct RomCharacter {
    char32_t character;
    std::uint8_t code;
};

// The characters beyond ASCII that the ROM has, one code each. Eszett shows as the ROM's beta,
// which is drawn as it is; micro and mu share one code.
std::span<const RomCharacter> RomCharactersBeyondAscii();

// The code that shows the character, or nothing when the ROM has none.
std::optional<std::uint8_t> RomCode(char32_t character);

}  // namespace board
