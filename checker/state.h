#pragma once
// What the checker sees of a board: its state as the control protocol's `state` lines give it (a
// live board), or as a board model's snapshot holds it (a recording replayed), in one form; and
// the bus monitor's rows, from `monitor` lines or from a model's history.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/model/history.h"
#include "board/model/snapshot.h"

namespace checker {

struct State {
    std::string module;   // "led"
    std::string program;  // "-" before any
    int mode = 0;
    std::array<int, 3> ports{};  // PA, PB, PC
    int leds = 0;
    std::string ssr = "0 0 0 0";
    bool relay = false;
    int dacCode = 0;
    double dacVolts = 0.0;
    std::array<int, 4> segments{};    // lit segments per digit, bit 0 = a .. bit 7 = dp
    std::array<std::string, 7> dots;  // 16 of '#'/'.' a row
    bool lcdDisplay = false;
    int cursorLine = -1, cursorColumn = -1;
    std::array<std::string, 2> lcd;  // 16 character codes a line
    std::string dip = "0 0 0 0";
    std::string dcin = "0 0 0 0";
    int motorDrive = 0;
    double motorSpeed = 0.0;
    long stepperPosition = 0;
    double stepperRate = 0.0;
    double speakerHz = 0.0;
    long warnings = 0;
};

// The lines of a `state` answer (without "ok"); nothing, with why, when a line is missing or
// malformed.
std::optional<State> ParseState(const std::vector<std::string>& lines, std::string& error);
// The same from the model; program as the last program connected.
State StateOf(const board::Snapshot& s, const std::string& program);

// One bus monitor row.
struct BusRow {
    std::uint64_t number = 0;
    double timeMs = 0.0;  // since its program connected
    std::string program;
    std::string operation;  // mode, bit, write, read, input, module, reset
    int reg = -1;           // 0..3 PA, PB, PC, control; -1 not a bus cycle
    int value = -1;         // the byte; -1 not a bus cycle
    std::string warning;    // empty when none
    std::string text;       // the row as `monitor` prints it
    bool isBusCycle() const { return reg >= 0; }
};

// A `monitor` line; nothing when it is not one.
std::optional<BusRow> ParseMonitorRow(const std::string& line);
BusRow RowOf(const board::Row& row);

// "ab\x01" as state quotes it, back to its character codes.
std::string Unescape(const std::string& quoted);

}  // namespace checker
