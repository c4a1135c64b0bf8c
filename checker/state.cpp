/*
 * Builds the checker's State and BusRow records from either of two sources: the text a board
 * prints (ParseState for a state answer, ParseMonitorRow for one bus monitor line) or the board's
 * own objects (StateOf for a board::Snapshot, RowOf for a board::Row). Both paths fill the same
 * fields in the same formats, such as "1 0 0 1" for four switches, bytes as ints and rows of
 * '#'/'.' for the dot matrix, so checks read one form. Small helpers split lines into words and
 * key=value fields and read numbers only when the whole word parses.
 */
#include "checker/state.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "board/model/modulekind.h"

namespace checker {

namespace {

// Splits on any whitespace; a blank line gives an empty vector, which ParseState skips.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// "key=value" words of a line into a map.
std::map<std::string, std::string> Fields(const std::vector<std::string>& words) {
    // Words without '=' (such as the head word) are skipped; the key ends at the first '=', so
    // "at=1,5" gives key "at" and value "1,5", and a repeated key keeps its last value.
    std::map<std::string, std::string> out;
    for (const auto& w : words) {
        const auto eq = w.find('=');
        if (eq != std::string::npos) out[w.substr(0, eq)] = w.substr(eq + 1);
    }
    return out;
}

// Succeeds only if strtol consumed every character: "12" passes, "12x" and "" fail.
bool ToLong(const std::string& s, long& out, int base = 10) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, base);
    return end == s.c_str() + s.size();
}

bool ToDouble(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size();
}

// Needs the "0x" prefix and at least one digit: "0x1F" gives 31, while "1F" and "0x" are refused.
bool Hex(const std::string& s, int& out) {
    long v = 0;
    if (s.size() < 3 || s.compare(0, 2, "0x") != 0 || !ToLong(s.substr(2), v, 16)) return false;
    out = static_cast<int>(v);
    return true;
}

// For {on, off, off, on} this gives "1 0 0 1", the blank-separated form that ssr, dip and dcin
// use.
std::string Bits(const std::array<bool, 4>& b) {
    std::string out;
    for (bool on : b) out += out.empty() ? (on ? "1" : "0") : (on ? " 1" : " 0");
    return out;
}

// The index matches Condition::reg (0 PA … 3 control); any other name gives -1.
int RegisterOf(const std::string& name) {
    const char* names[] = {"PA", "PB", "PC", "control"};
    for (int i = 0; i < 4; ++i)
        if (name == names[i]) return i;
    return -1;
}

}  // namespace

// Turns each \xNN into one byte, e.g. "A\x42C" into "ABC"; the test needs all four characters
// present, so a cut-off escape at the end is copied as it is.
std::string Unescape(const std::string& quoted) {
    std::string out;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 3 < quoted.size() && quoted[i + 1] == 'x') {
            out += static_cast<char>(std::strtol(quoted.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            out += quoted[i];
        }
    }
    return out;
}

// Each line's first word chooses what it sets; lines with an unknown head or an unexpected word
// count are passed over. The first line that is recognised but unreadable fails the whole answer,
// with its text in error.
std::optional<State> ParseState(const std::vector<std::string>& lines, std::string& error) {
    State s;
    int dotsSeen = 0, lcdSeen = 0;
    bool sawLeds = false, sawWarnings = false;
    for (const std::string& line : lines) {
        const auto w = Words(line);
        if (w.empty()) continue;
        const std::string& head = w[0];
        const auto f = Fields(w);
        bool ok = true;
        if (head == "module" && w.size() >= 2) {
            s.module = w[1];
        } else if (head == "program" && w.size() >= 2) {
            s.program = w[1];
        } else if (head == "ppi") {
            // Every one of the four fields must be present and in hex; a missing one becomes "",
            // which Hex refuses.
            ok = Hex(f.count("mode") ? f.at("mode") : "", s.mode) &&
                 Hex(f.count("pa") ? f.at("pa") : "", s.ports[0]) &&
                 Hex(f.count("pb") ? f.at("pb") : "", s.ports[1]) &&
                 Hex(f.count("pc") ? f.at("pc") : "", s.ports[2]);
        } else if (head == "leds" && w.size() == 2) {
            ok = Hex(w[1], s.leds);
            sawLeds = true;
        } else if (head == "ssr" && w.size() == 5) {
            s.ssr = w[1] + ' ' + w[2] + ' ' + w[3] + ' ' + w[4];
        } else if (head == "relay" && w.size() == 2) {
            // Any word but "1" reads as off.
            s.relay = w[1] == "1";
        } else if (head == "dac" && w.size() == 3) {
            long code = 0;
            ok = ToLong(w[1], code) && ToDouble(w[2], s.dacVolts);
            s.dacCode = static_cast<int>(code);
        } else if (head == "segments" && w.size() == 5) {
            for (int d = 0; d < 4 && ok; ++d) ok = Hex(w[d + 1], s.segments[d]);
        } else if (head == "dots" && w.size() == 3) {
            long row = 0;
            // The row must lie in 0..6 and hold exactly 16 characters.
            ok = ToLong(w[1], row) && row >= 0 && row < 7 && w[2].size() == 16;
            if (ok) s.dots[row] = w[2];
            ++dotsSeen;
        } else if (head == "lcd" && w.size() >= 2 && (w[1] == "1" || w[1] == "2")) {
            // the text is quoted and may hold blanks: take it from the line itself
            const auto open = line.find('"');
            const auto close = line.rfind('"');
            ok = open != std::string::npos && close > open;
            // Line "1" fills lcd[0] and "2" fills lcd[1]; with rfind, quotes inside the text are
            // kept, e.g. lcd 1 "A"B" gives A"B.
            if (ok) s.lcd[w[1][0] - '1'] = Unescape(line.substr(open + 1, close - open - 1));
            ++lcdSeen;
        } else if (head == "lcd") {
            // An lcd line without 1 or 2, e.g. "lcd display=1 at=1,5": the at field must be
            // "line,column".
            s.lcdDisplay = f.count("display") && f.at("display") == "1";
            const std::string at = f.count("at") ? f.at("at") : "";
            const auto comma = at.find(',');
            long l = 0, c = 0;
            ok = comma != std::string::npos && ToLong(at.substr(0, comma), l) &&
                 ToLong(at.substr(comma + 1), c);
            s.cursorLine = static_cast<int>(l);
            s.cursorColumn = static_cast<int>(c);
        } else if (head == "dip" && w.size() == 5) {
            s.dip = w[1] + ' ' + w[2] + ' ' + w[3] + ' ' + w[4];
        } else if (head == "dcin" && w.size() == 5) {
            s.dcin = w[1] + ' ' + w[2] + ' ' + w[3] + ' ' + w[4];
        } else if (head == "motor") {
            long drive = 0;
            ok = ToLong(f.count("drive") ? f.at("drive") : "", drive) &&
                 ToDouble(f.count("speed") ? f.at("speed") : "", s.motorSpeed);
            s.motorDrive = static_cast<int>(drive);
        } else if (head == "stepper") {
            ok = ToLong(f.count("position") ? f.at("position") : "", s.stepperPosition) &&
                 ToDouble(f.count("rate") ? f.at("rate") : "", s.stepperRate);
        } else if (head == "speaker") {
            ok = ToDouble(f.count("frequency") ? f.at("frequency") : "", s.speakerHz);
        } else if (head == "warnings" && w.size() == 2) {
            ok = ToLong(w[1], s.warnings);
            sawWarnings = true;
        }
        if (!ok) {
            error = "cannot read the state line '" + line + "'";
            return std::nullopt;
        }
    }
    // An answer must have leds and warnings lines, exactly seven dots lines and exactly two lcd
    // text lines.
    if (!sawLeds || !sawWarnings || dotsSeen != 7 || lcdSeen != 2) {
        error = "the state answer lacks lines (leds, dots, lcd or warnings)";
        return std::nullopt;
    }
    return s;
}

State StateOf(const board::Snapshot& snap, const std::string& program) {
    State s;
    s.module = std::string(board::ControlName(snap.module));
    // An empty program name is stored as "-".
    s.program = program.empty() ? "-" : program;
    s.mode = snap.modeWord;
    for (int p = 0; p < 3; ++p) s.ports[p] = snap.ports[p];
    s.leds = snap.leds;
    s.ssr = Bits(snap.switches);
    s.relay = snap.relay;
    s.dacCode = snap.dacCode;
    // as state prints them, so that a live run and a replay compare alike
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", snap.dacVolts);
    s.dacVolts = std::strtod(text, nullptr);
    for (int d = 0; d < 4; ++d) {
        int lit = 0;
        // Bit k is set when segment k is lit: with only segments 0 and 1 lit, the byte is 0x03.
        for (int k = 0; k < 8; ++k)
            if (snap.segments[d][k].lit) lit |= 1 << k;
        s.segments[d] = lit;
    }
    for (int r = 0; r < 7; ++r) {
        s.dots[r].clear();
        for (const auto& dot : snap.dots[r]) s.dots[r] += dot.lit ? '#' : '.';
    }
    s.lcdDisplay = snap.lcd.displayOn;
    s.cursorLine = snap.lcd.cursorLine;
    s.cursorColumn = snap.lcd.cursorColumn;
    s.lcd = snap.lcd.lines;
    s.dip = Bits(snap.dipSwitches);
    s.dcin = Bits(snap.dcInputs);
    s.motorDrive = snap.motor.drive;
    std::snprintf(text, sizeof text, "%.3f", snap.motor.speed);
    s.motorSpeed = std::strtod(text, nullptr);
    s.stepperPosition = snap.stepper.position;
    // The stepper rate and the speaker frequency are rounded to one decimal place, voltages and
    // speed to three.
    std::snprintf(text, sizeof text, "%.1f", snap.stepper.stepRateHz);
    s.stepperRate = std::strtod(text, nullptr);
    std::snprintf(text, sizeof text, "%.1f", snap.speaker.frequencyHz);
    s.speakerHz = std::strtod(text, nullptr);
    s.warnings = static_cast<long>(snap.warningTotal);
    return s;
}

// The words are row number, time in ms, port, program and operation; a mode, bit, write or read
// row also needs a register name and a hex byte as words 5 and 6. Other operations keep reg and
// value as they are in BusRow.
std::optional<BusRow> ParseMonitorRow(const std::string& line) {
    // "   1042   1523.417 LPT1 led-demo write  PA 0x19 0001 1001  PA <- 0x19: LED0 on  ! warning"
    const auto w = Words(line);
    if (w.size() < 5) return std::nullopt;
    BusRow r;
    long number = 0;
    // A negative row number is refused before the cast to an unsigned type.
    if (!ToLong(w[0], number) || number < 0 || !ToDouble(w[1], r.timeMs)) return std::nullopt;
    r.number = static_cast<std::uint64_t>(number);
    r.program = w[3];
    r.operation = w[4];
    const bool bus =
        r.operation == "mode" || r.operation == "bit" || r.operation == "write" || r.operation == "read";
    if (bus) {
        if (w.size() < 7) return std::nullopt;
        r.reg = RegisterOf(w[5]);
        if (r.reg < 0 || !Hex(w[6], r.value)) return std::nullopt;
    }
    // the board shows bytes outside printable ASCII as \xNN
    const std::string text = Unescape(line);
    // The warning is whatever follows the first "  ! " marker.
    const auto bang = text.find("  ! ");
    if (bang != std::string::npos) r.warning = text.substr(bang + 4);
    const auto first = text.find_first_not_of(' ');
    r.text = text.substr(first == std::string::npos ? 0 : first);
    return r;
}

// The same record made from a board::Row. An empty reg marks a row that is not a bus operation; if
// row.hex does not parse, value keeps its default.
BusRow RowOf(const board::Row& row) {
    BusRow r;
    r.number = row.number;
    // The row's time, converted to fractional milliseconds as the monitor text prints it.
    r.timeMs = std::chrono::duration<double, std::milli>(row.time).count();
    r.program = row.program;
    r.operation = row.operation;
    if (!row.reg.empty()) {
        r.reg = RegisterOf(row.reg);
        Hex(row.hex, r.value);
    }
    r.warning = row.warning;
    const std::string text = row.text();
    const auto first = text.find_first_not_of(' ');
    r.text = text.substr(first == std::string::npos ? 0 : first);
    return r;
}

}  // namespace checker
