#pragma once
// The printer-port bus that reaches the board's PPI registers.
//
//   data register  bits 0-1  register address     control lines  PPI data bits 0-3
//                  bit 2     read strobe (low)     status 4-7     PPI data bits 4-7 while reading
//                  bit 3     write strobe (low)
//                  bits 4-7  PPI data bits 4-7 while writing
//
// The state lives at module level, shared with the window frame that sets the port and the delay.

#include <array>
#include <cstdint>
#include <optional>

#include "boardlink/ports/portio.h"
#include "common/wire/addresses.h"

namespace boardlink {

// PPI register numbers.
inline constexpr unsigned PortA = 0;
inline constexpr unsigned PortB = 1;
inline constexpr unsigned PortC = 2;
inline constexpr unsigned ControlRegister = 3;

// PPI mode words (mode 0): everything out; port C upper in; all of port C in.
inline constexpr std::uint8_t ModeAllOutputs = 0x80;
inline constexpr std::uint8_t ModeUpperCInput = 0x88;
inline constexpr std::uint8_t ModeAllCInput = 0x89;

// Base I/O address of the printer port: data +0, status +1, control +2.
extern std::uint16_t PortAddress;
// Write-strobe delay in milliseconds, slept twice by every write cycle.
extern std::uint8_t DelayTime;
// Entry k = k XOR 0x0B: a nibble as control-register bits, and back (its own inverse).
extern std::array<std::uint8_t, 16> LevelTable;
// Data-register pattern of the current cycle: register number OR 0x0C.
extern std::uint8_t SelectLatch;

// Chooses the port backend every bus cycle goes through. The caller keeps ownership.
void SetPortIo(PortIo* port);
PortIo& CurrentPortIo();

// Called before every bus cycle begins; it may throw to stop a caller between two whole cycles
// (the library does, when its board is closed or its program interrupted). nullptr: none.
using CycleGate = void (*)();
void SetCycleGate(CycleGate gate);

void BuildLevelTable();
// The mode word the program starts its board with, and forgets which ports have had one. A port
// that has had no mode word from the program gets this one ahead of its first cycle: the start
// sequence sends it to LPT1 only, and a PPI never told stays at power-on (all ports inputs), so
// LPT2 picked later would drive nothing. Unset (the default): nothing is ever added.
void SetProgramModeWord(std::optional<std::uint8_t> modeWord);
// Callers holding a wider integer pass it as it is; only its low 8 bits reach the board.
void WriteControl(unsigned value);
void WritePort(unsigned value, unsigned reg);
void ReadPort(unsigned reg, std::uint8_t& result);

}  // namespace boardlink
