#include "board/host/answertext.h"

#include <cstdio>

namespace board::host {

std::string Escaped(std::string_view bytes, std::string_view also) {
    std::string out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && also.find(c) == std::string_view::npos) {
            out += c;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", u);
            out += esc;
        }
    }
    return out;
}

std::string Echo(std::string_view bytes, std::size_t most) {
    return Escaped(bytes.substr(0, most));
}

}  // namespace board::host
