#pragma once
// Records of the board's history as rows: what the bus monitor shows, `monitor` prints and an
// export writes, and what the rows may be narrowed to.

#include <cstdint>
#include <optional>
#include <string>

#include "board/model/record.h"
#include "common/chips/boardtime.h"

namespace board {

// One record in words.
struct Row {
    std::uint64_t number = 0;  // counts every record since the history started
    Time time{};               // since its program connected
    std::string board;         // "LPT1"
    std::string program;       // "-" before any
    std::string operation;     // "mode", "write", "read", "bit", "input", "module", "reset"
    std::string reg;           // "PA", "PB", "PC", "control"; empty when not a bus cycle
    std::string hex;           // "0x19"; empty when not a bus cycle
    std::string binary;        // "0001 1001"
    std::string meaning;
    std::string warning;  // what the board said of it, empty when nothing

    // The row's number, operation, register and byte, from its record.
    static Row Of(std::uint64_t number, const Record& r);

    // "   1042  1523.417 LPT1 led-demo write PA 0x19 0001 1001  PA <- 0x19: LED0, LED3, LED4 on"
    std::string text() const;
    // number,time_ms,board,program,operation,register,hex,binary,meaning,warning; quoted as CSV does.
    std::string csv() const;
    static const char* csvHeader();
};

// What the rows may be narrowed to.
struct RowFilter {
    enum class Access { Any, Write, Read };
    int reg = -1;  // 0..3 PA, PB, PC, control; -1 any
    Access access = Access::Any;
    std::string program;                // empty: any
    std::optional<std::uint8_t> value;  // a bus cycle of this byte
    bool busOnly = false;               // leave out inputs, module changes and power cycles

    bool passes(const Record& r, const std::string& programName) const;
};

}  // namespace board
