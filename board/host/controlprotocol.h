#pragma once
// The text control protocol that scripts a hosted board.
//
// One command a line, words separated by blanks; every answer ends with a line "ok" or
// "error <why>", after any lines of data. A bad command changes nothing. The commands are in
// common/wire/controlcommands.h, which vantix-boardctl reads too.

#include <string>
#include <string_view>

#include "board/host/hostedboard.h"

namespace board::host {

// Runs one command line; gives the whole answer, each line ending in '\n'.
std::string RunControlCommand(std::string_view line, HostedBoard& hosted, Time now);

}  // namespace board::host
