#pragma once
// Text in the board's answers and reports.

#include <cstddef>
#include <string>
#include <string_view>

#include "common/text/escaped.h"

namespace board::host {

using common::text::Escaped;

// Outside bytes as an answer repeats them: printable ASCII as it is, everything else as \xNN, so
// that nothing a client sent can act on the terminal that shows the answer.
std::string Echo(std::string_view bytes, std::size_t most = 64);

}  // namespace board::host
