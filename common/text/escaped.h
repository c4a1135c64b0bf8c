#pragma once
// Bytes as text: printable ASCII as it is, everything else (and the bytes in also) as \xNN.

#include <string>
#include <string_view>

#include "common/text/hextext.h"

namespace common::text {

inline std::string Escaped(std::string_view bytes, std::string_view also = {}) {
    std::string out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && also.find(c) == std::string_view::npos)
            out += c;
        else
            out += "\\x" + HexText(u, 2).substr(2);
    }
    return out;
}

}  // namespace common::text
