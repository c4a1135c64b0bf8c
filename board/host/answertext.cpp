/*
 * Escapes only the first most bytes; the rest is not echoed.
 */
#include "board/host/answertext.h"

namespace board::host {

std::string Echo(std::string_view bytes, std::size_t most) {
    return Escaped(bytes.substr(0, most));
}

}  // namespace board::host
