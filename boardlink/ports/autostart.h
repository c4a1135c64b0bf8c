#pragma once
// Starting the virtual board from a program: whether it may, which vantix-board, and the start
// itself, detached from the program.

#include <cstdint>
#include <string>

namespace boardlink {

// Whether a program may start the board itself: not when VANTIX_BOARD_AUTOSTART is "0".
bool BoardAutostartAllowed();
// The vantix-board to start: the one beside the program (in programDirectory), else the first on
// the search path (only its absolute directories count). Empty when there is none.
std::string FindBoardProgram(const std::string& programDirectory, const char* searchPath);
// Starts vantix-board for the base (with --lpt2 for LPT2), found beside this program's executable
// or on PATH, detached in its own session, with /dev/null as its standard streams and none of this
// process's other descriptors. Empty on success, otherwise why not.
std::string StartBoardBesideProgram(std::uint16_t base);

}  // namespace boardlink
