#pragma once
// Numbers as the programs print them: lower-case hex with 0x, at least `digits` digits ("0x378",
// "0x0d").

#include <cstdio>
#include <string>

namespace boardlink {

inline std::string HexText(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*x", digits, value);
    return text;
}

}  // namespace boardlink
