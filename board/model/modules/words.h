#pragma once
// Small helpers the modules' files share for their words: meanings, wiring lines, `state` lines.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "board/model/persistence.h"
#include "board/model/wiring.h"
#include "common/text/format.h"
#include "common/text/hextext.h"

namespace board {

inline constexpr char kPortA = 'A';
inline constexpr char kPortB = 'B';
inline constexpr char kPortC = 'C';

using common::text::FixedText;
using common::text::Format;
using common::text::HexText;

// "LED0, LED3": a name per set bit of mask, numbered from base.
inline std::string BitList(unsigned mask, int count, const char* prefix, int base = 0) {
    std::string out;
    for (int k = 0; k < count; ++k)
        if (mask >> k & 1) out += (out.empty() ? "" : ", ") + Format("%s%d", prefix, k + base);
    return out;
}

// "PB"
inline std::string Port(char port) {
    return std::string("P") + port;
}

// "PA5"
inline std::string Line(char port, int bit) {
    return Port(port) + static_cast<char>('0' + bit);
}

// "PA0..PA3": count lines from first.
inline std::string Lines(char port, int first, int count) {
    return Line(port, first) + ".." + Line(port, first + count - 1);
}

// "PA4..PA7": the lines of a contiguous mask.
inline std::string Lines(char port, std::uint8_t mask) {
    int first = 0;
    while (!(mask >> first & 1)) ++first;
    int count = 0;
    while (mask >> (first + count) & 1) ++count;
    return Lines(port, first, count);
}

// "PA0 left, PA1 right"
inline std::string MotorLines() {
    return Line(kPortA, wiring::kMotorLeft) + " left, " + Line(kPortA, wiring::kMotorRight) + " right";
}

// Switches in a `state` line: " 1 0 0 1".
inline std::string Bits(const std::array<bool, 4>& b) {
    std::string out;
    for (bool on : b) out += on ? " 1" : " 0";
    return out;
}
// On-time fractions of a row of lamps, comma separated.
template <std::size_t N>
std::string OnFractions(const std::array<Lamp, N>& lamps) {
    std::string out;
    for (const Lamp& lamp : lamps) out += (out.empty() ? "" : ",") + FixedText(lamp.onFraction, 3);
    return out;
}

}  // namespace board
