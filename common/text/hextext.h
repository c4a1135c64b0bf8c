#pragma once
// Numbers as the programs, the board and the tools print them: lower-case hex with 0x, at least
// `digits` digits (1 to 8): HexText(0x378, 3) is "0x378", HexText(0x0d, 2) "0x0d".

#include <cstdio>
#include <string>

namespace common::text {

inline std::string HexText(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", digits, value);
    return text;
}

}  // namespace common::text
