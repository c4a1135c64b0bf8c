#pragma once
// vantix-bus: single bus cycles from the command line, on the same bus and backends as the demos.
//
//   mode 0x80      write a PPI mode word
//   write A 0x55   write a byte to port A, B or C
//   read C         read port A, B or C
//   probe          tell whether a board answers on the port

#include <QStringList>
#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace bustool {

struct Command {
    enum class Kind { Mode, Write, Read, Probe } kind;
    unsigned reg = 0;
    std::uint8_t value = 0;
};

// On failure gives nothing and sets error to one line.
std::optional<std::vector<Command>> ParseCommands(const QStringList& words, QString& error);

enum class ProbeResult { Board, NoBoard };
// Sets all ports to outputs (which clears them), writes two patterns to port A and reads each
// back from the PPI's latch. An empty printer port reads 0x7F instead.
// seenBits: the bits a read can see (0xF0 through the kernel's parallel-port device, which does
// not read the control lines back).
ProbeResult Probe(std::uint8_t& firstReadBack, std::uint8_t seenBits = 0xFF);

// Runs the commands on the bus as it is set up, one output line per command:
// "mode 0x80", "write A 0x55", "read C 0xa5", "probe 0x378 board" / "probe 0x378 no-board 0x7f".
// Returns the exit code: 0, or 1 when a probe found no board.
int RunCommands(const std::vector<Command>& commands, std::ostream& out, std::uint8_t seenBits = 0xFF);

}  // namespace bustool
