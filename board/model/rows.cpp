/*
 * Turns history records into printable rows and tests them against a filter. Row::Of fills the
 * number, the operation and, for bus cycles, the register name and the byte in hex and grouped
 * binary. The caller then sets time, board, program, meaning and warning, and text() and csv() lay
 * the same fields out for a terminal or a spreadsheet. RowFilter::passes decides whether a record
 * shows at all, given the name of its program.
 */
#include "board/model/rows.h"

#include "board/model/meanings.h"
#include "common/text/format.h"
#include "common/text/hextext.h"

namespace board {

namespace {

using common::text::Format;

// Eight digits, most significant first, with a space after the high nibble: 0x19 gives "0001
// 1001".
std::string Binary(std::uint8_t v) {
    std::string out;
    for (int bit = 7; bit >= 0; --bit) {
        out += (v >> bit & 1) ? '1' : '0';
        if (bit == 4) out += ' ';
    }
    return out;
}

std::string CsvField(const std::string& s) {
    // A field is quoted only when it holds a comma, quote or newline, and inner quotes are
    // doubled, so a"b becomes "a""b".
    if (s.find_first_of(",\"\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace

Row Row::Of(std::uint64_t number, const Record& r) {
    Row row;
    row.number = number;
    // This table is indexed by RecordKind's value, so its order must follow the enum; the four
    // input kinds all read "input".
    static constexpr const char* kKinds[] = {"write", "read",  "input",  "input",
                                             "input", "input", "module", "reset"};
    row.operation = kKinds[static_cast<int>(r.kind)];
    if (IsBusCycle(r.kind)) {
        const unsigned address = AddressOf(r);
        // A write to register 3 reads as "mode" when bit 7 is set and as "bit" when it is clear,
        // so 0x80 gives "mode" and 0x05 gives "bit".
        if (r.kind == RecordKind::Write && address == 3) row.operation = (r.value & 0x80) ? "mode" : "bit";
        row.reg = RegisterName(address);
        row.hex = common::text::HexText(r.value, 2);
        row.binary = Binary(r.value);
    }
    return row;
}

std::string Row::text() const {
    // The number is padded to 7 and the operation to 6, so the register columns line up. The time
    // is shown in milliseconds to three decimals.
    std::string out = Format("%7llu %10.3f %s %s %-6s", static_cast<unsigned long long>(number),
                             std::chrono::duration<double, std::milli>(time).count(), board.c_str(),
                             program.c_str(), operation.c_str());
    if (!reg.empty()) out += ' ' + reg + ' ' + hex + ' ' + binary;
    out += "  " + meaning;
    if (!warning.empty()) out += "  ! " + warning;
    return out;
}

const char* Row::csvHeader() {
    return "number,time_ms,board,program,operation,register,hex,binary,meaning,warning";
}

std::string Row::csv() const {
    return std::to_string(number) + ',' +
           Format("%.3f", std::chrono::duration<double, std::milli>(time).count()) + ',' + CsvField(board) +
           ',' + CsvField(program) + ',' + operation + ',' + reg + ',' + hex + ',' + binary + ',' +
           CsvField(meaning) + ',' + CsvField(warning);
}

bool RowFilter::passes(const Record& r, const std::string& programName) const {
    const bool bus = IsBusCycle(r.kind);
    // Asking for a register, an access or a byte implies a bus cycle, so any of them excludes
    // inputs, module changes and resets.
    if (!bus && (busOnly || reg >= 0 || access != Access::Any || value)) return false;
    if (bus && reg >= 0 && static_cast<int>(AddressOf(r)) != reg) return false;
    if (access == Access::Write && r.kind != RecordKind::Write) return false;
    if (access == Access::Read && r.kind != RecordKind::Read) return false;
    if (value && r.value != *value) return false;
    // An empty program in the filter matches every program.
    return program.empty() || program == programName;
}

}  // namespace board
