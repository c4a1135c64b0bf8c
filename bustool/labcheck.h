#pragma once
// vantix-bus check: what a PC still lacks to drive a real board, for the administrator who sets
// up a lab. One line per step, in the order they depend on each other: the kernel's parallel
// port (parport_pc), its device (ppdev), this user's access to it (the group lp), a board
// answering on it, and what the programs will use by default (the settings).

#include <ostream>

#include "boardlink/ports/backends.h"
#include "boardlink/ports/settings.h"

namespace bustool {

// Writes "ok   <step>: ..." or "no   <step>: ... (the fix)" lines. Returns 0 when a board
// answered through the device, 1 otherwise (the settings line only informs). machine's fakes stand for Linux
// in tests; the probe uses the bus as it is set up (PortAddress is set to LPT1 here).
int CheckLab(std::ostream& out, boardlink::RealMachine& machine, const boardlink::SettingsSources& settings);

}  // namespace bustool
