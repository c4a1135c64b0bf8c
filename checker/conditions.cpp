/*
 * Judges one test condition against the evidence of a run. The evidence holds the board state now
 * and at the start of the span, the bus rows, the program's output and its exit code. Evaluate
 * picks the check by the condition's kind and returns a Verdict. The Verdict holds whether the
 * condition held, the expected and seen texts, and optionally the number of the row to point at.
 * Conditions that scan rows start at spanBegin, the previous step, or at row 0 when sinceStart is
 * set.
 */
#include "checker/conditions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "common/text/hextext.h"

namespace checker {

namespace {

// A byte as the board shows it: the low eight bits of v.
std::string Hex(long v) {
    // 0x1A5 and 0xA5 print alike, and -1 prints as the byte FF.
    return common::text::HexText(static_cast<unsigned>(v & 0xFF), 2);
}

std::string Number(double v, int decimals) {
    char out[40];
    // Always exactly `decimals` digits after the point: Number(2.5, 3) gives "2.500".
    std::snprintf(out, sizeof out, "%.*f", decimals, v);
    return out;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Control characters and DEL become \xNN, so a tab shows as \x09 and a line break cannot
        // split the verdict.
        if (u < 0x20 || u == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", u);
            out += esc;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

Verdict Compare(bool passed, std::string expected, std::string seen) {
    return {passed, std::move(expected), std::move(seen), std::nullopt};
}

Verdict Near(const Approx& a, double seen, const char* unit, int decimals) {
    return Compare(a.holds(seen), a.text() + unit, Number(seen, decimals) + unit);
}

const char* kRegisters[] = {"PA", "PB", "PC", "control"};

bool Matches(const Condition& c, const BusRow& r) {
    if (!r.isBusCycle()) return false;
    // A negative reg matches any register.
    if (c.reg >= 0 && r.reg != c.reg) return false;
    // access 1 refuses only reads, so any non-read bus cycle counts as a write. access 2 keeps
    // reads only, and 0 takes everything.
    if (c.access == 1 && r.operation == "read") return false;
    if (c.access == 2 && r.operation != "read") return false;
    return !c.value || r.value == *c.value;
}

std::string CountWords(const Condition& c) {
    // For example, access 1, reg 0 and a value give "writes of PA with <byte> since the previous
    // step".
    std::string what = c.access == 1 ? "writes" : c.access == 2 ? "reads" : "operations";
    if (c.reg >= 0) what += std::string(" of ") + kRegisters[c.reg];
    if (c.value) what += " with " + Hex(*c.value);
    return what + (c.sinceStart ? " since the start" : " since the previous step");
}

// LED k's changes over the span, from the writes to port A: its times (ms, the rows' clock).
std::vector<std::pair<double, std::uint64_t>> Toggles(const Condition& c, const Evidence& e) {
    std::vector<std::pair<double, std::uint64_t>> out;
    // Starts from the LED's state at the span start, so the first change counted is a real change
    // of level.
    bool lit = (e.spanStart.leds >> c.index & 1) != 0;
    for (std::size_t i = e.spanBegin; i < e.rows.size(); ++i) {
        const BusRow& r = e.rows[i];
        std::optional<bool> now;
        // Mode words and resets turn every LED off, and only a write to register 0 can set bit
        // `index`.
        if (r.operation == "mode") now = false;  // a mode word clears the output latches
        if (r.operation == "write" && r.reg == 0) now = (r.value >> c.index & 1) != 0;
        if (r.operation == "reset") now = false;
        if (now && *now != lit) {
            lit = *now;
            out.emplace_back(r.timeMs, r.number);
        }
    }
    return out;
}

Verdict Toggling(const Condition& c, const Evidence& e) {
    const auto toggles = Toggles(c, e);
    const std::string expected =
        "LED " + std::to_string(c.index) + " toggles every " + c.approx.text() + " ms";
    // at least three changes, two periods, and as many as the span holds less one at either end
    const long least = std::max(3L, static_cast<long>(std::floor(e.spanMs / c.approx.value)) - 1);
    if (static_cast<long>(toggles.size()) < least) {
        Verdict v = Compare(false, expected,
                            std::to_string(toggles.size()) + " changes in " + FormatMs(e.spanMs) +
                                " (at least " + std::to_string(least) + " expected)");
        if (!toggles.empty()) v.row = toggles.back().second;
        return v;
    }
    // There are at least three changes by now, so the loop runs at least twice and both bounds are
    // set.
    double shortest = 1e300, longest = 0;
    for (std::size_t i = 1; i < toggles.size(); ++i) {
        const double period = toggles[i].first - toggles[i - 1].first;
        shortest = std::min(shortest, period);
        longest = std::max(longest, period);
        // Only the gaps between changes are judged. The time from the span start to the first
        // change is not.
        if (!c.approx.holds(period)) {
            Verdict v = Compare(false, expected,
                                "a change " + Number(period, 1) + " ms after the one before (change " +
                                    std::to_string(i + 1) + " of " + std::to_string(toggles.size()) + ")");
            v.row = toggles[i].second;
            return v;
        }
    }
    return Compare(true, expected,
                   std::to_string(toggles.size()) + " changes, " + Number(shortest, 1) + " to " +
                       Number(longest, 1) + " ms apart");
}

}  // namespace

std::string SegmentsText(const std::array<int, 4>& codes) {
    std::string out;
    for (int code : codes) {
        // as the digit a person reads, where it is one
        std::optional<char> shown;
        // The low seven bits are matched against each candidate character's code. Where two
        // characters share a code, the earlier one in this list wins.
        for (char ch : std::string("0123456789 -AbCdEFHLP"))
            if (SegmentCode(ch) == (code & 0x7F)) {
                shown = ch;
                break;
            }
        if (out.size()) out += ' ';
        // Bit 7 is shown as a point after the character. A code that no character matches is shown
        // as its byte.
        out += shown ? std::string("'") + *shown + ((code & 0x80) ? ".'" : "'") : Hex(code);
    }
    return out;
}

Verdict Evaluate(const Condition& c, const Evidence& e) {
    const State& s = e.now;
    switch (c.kind) {
        case ConditionKind::Leds:
            return Compare(s.leds == c.number, "leds " + Hex(c.number), "leds " + Hex(s.leds));
        case ConditionKind::Ssr:
            return Compare(s.ssr == c.text, "ssr " + c.text, "ssr " + s.ssr);
        case ConditionKind::Relay:
            return Compare(s.relay == (c.number != 0), c.number ? "relay on" : "relay off",
                           s.relay ? "relay on" : "relay off");
        case ConditionKind::Dac:
            return Near(c.approx, s.dacVolts, " V", 3);
        case ConditionKind::Segments:
            return Compare(s.segments == c.segments, "segments " + SegmentsText(c.segments),
                           "segments " + SegmentsText(s.segments));
        case ConditionKind::Dots: {
            // Only the first of the seven rows that differs is reported.
            for (int r = 0; r < 7; ++r)
                if (s.dots[r] != c.dots[r])
                    return Compare(false, "dots row " + std::to_string(r) + ' ' + c.dots[r],
                                   "dots row " + std::to_string(r) + ' ' + s.dots[r]);
            return Compare(true, "dots as given", "dots as given");
        }
        case ConditionKind::LcdLine: {
            const std::string seen = TrimRight(s.lcd[c.index - 1]);
            return Compare(seen == TrimRight(c.text),
                           "LCD line " + std::to_string(c.index) + ' ' + Quoted(TrimRight(c.text)),
                           "LCD line " + std::to_string(c.index) + ' ' + Quoted(seen));
        }
        case ConditionKind::LcdCursor:
            return Compare(
                s.cursorLine == c.line2 && s.cursorColumn == c.column2,
                "LCD cursor at " + std::to_string(c.line2) + ',' + std::to_string(c.column2),
                "LCD cursor at " + std::to_string(s.cursorLine) + ',' + std::to_string(s.cursorColumn));
        case ConditionKind::Mode:
            return Compare(s.mode == c.number, "mode word " + Hex(c.number), "mode word " + Hex(s.mode));
        case ConditionKind::MotorDrive: {
            // Only the sign counts: negative means left, positive means right and zero means stop.
            const auto word = [](long d) { return d < 0 ? "left" : d > 0 ? "right" : "stop"; };
            return Compare(s.motorDrive == c.number, std::string("motor ") + word(c.number),
                           std::string("motor ") + word(s.motorDrive));
        }
        case ConditionKind::MotorSpeed:
            return Near(c.approx, s.motorSpeed, "", 3);
        case ConditionKind::StepperPosition:
            return Near(c.approx, static_cast<double>(s.stepperPosition), " half steps", 0);
        case ConditionKind::StepperDirection: {
            // The direction is the sign of the movement since the span started, not the absolute
            // position.
            const long moved = s.stepperPosition - e.spanStart.stepperPosition;
            const int direction = moved > 0 ? 1 : moved < 0 ? -1 : 0;
            const auto word = [](long d) { return d < 0 ? "backward" : d > 0 ? "forward" : "still"; };
            return Compare(direction == c.number, std::string("stepper ") + word(c.number),
                           std::string("stepper ") + word(direction) + " (" + std::to_string(moved) +
                               " half steps since the previous step)");
        }
        case ConditionKind::StepperRate:
            return Near(c.approx, s.stepperRate, " moves/s", 1);
        case ConditionKind::Speaker:
            return Near(c.approx, s.speakerHz, " Hz", 1);
        case ConditionKind::Dip:
            return Compare(s.dip == c.text, "dip " + c.text, "dip " + s.dip);
        case ConditionKind::Dcin:
            return Compare(s.dcin == c.text, "dcin " + c.text, "dcin " + s.dcin);
        case ConditionKind::StdoutHas:
            // Passes on a substring anywhere in the output. The seen text shows at most the last
            // 120 characters.
            return Compare(
                e.output.find(c.text) != std::string::npos, "stdout holding " + Quoted(c.text),
                e.output.empty()
                    ? "no output"
                    : "output ending " + Quoted(e.output.substr(
                                             e.output.size() - std::min<std::size_t>(e.output.size(), 120))));
        case ConditionKind::StdoutLine: {
            std::istringstream in(e.output);
            std::string line, last;
            while (std::getline(in, line)) {
                // A trailing CR is dropped, so output with CRLF line endings matches too.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                if (line == c.text)
                    return Compare(true, "the line " + Quoted(c.text), "the line " + Quoted(c.text));
                last = line;
            }
            return Compare(false, "the line " + Quoted(c.text) + " on stdout",
                           e.output.empty() ? "no output" : "no such line; the last is " + Quoted(last));
        }
        case ConditionKind::NoWarnings: {
            const long since = c.sinceStart ? 0 : e.spanStart.warnings;
            // Counted from the warnings counter: 2 at the span start and 5 now give 3 added.
            const long added = s.warnings - since;
            Verdict v =
                Compare(added == 0,
                        std::string("no warnings since the ") + (c.sinceStart ? "start" : "previous step"),
                        std::to_string(added) + " warning" + (added == 1 ? "" : "s"));
            // The rows are scanned only when warnings were added, to quote the first one and point
            // at its row.
            for (std::size_t i = c.sinceStart ? 0 : e.spanBegin; i < e.rows.size() && added > 0; ++i)
                if (!e.rows[i].warning.empty()) {
                    v.seen += ", the first: " + e.rows[i].warning;
                    v.row = e.rows[i].number;
                    break;
                }
            return v;
        }
        case ConditionKind::FirstMode: {
            // Looks only at the first bus cycle of the whole run, whatever the span, and reports
            // its row whether it passes or not.
            for (const BusRow& r : e.rows) {
                if (!r.isBusCycle()) continue;
                Verdict v = Compare(
                    r.operation == "mode" && r.value == c.number,
                    "the first operation: mode word " + Hex(c.number),
                    "the first operation: " +
                        (r.operation == "mode" ? "mode word " + Hex(r.value)
                                               : r.operation + ' ' + kRegisters[r.reg] + ' ' + Hex(r.value)));
                v.row = r.number;
                return v;
            }
            return Compare(false, "the first operation: mode word " + Hex(c.number), "no bus operation yet");
        }
        case ConditionKind::Count: {
            long n = 0;
            std::optional<std::uint64_t> last;
            for (std::size_t i = c.sinceStart ? 0 : e.spanBegin; i < e.rows.size(); ++i)
                if (Matches(c, e.rows[i])) {
                    ++n;
                    last = e.rows[i].number;
                }
            // max < 0 means no upper bound: min 2 gives "at least 2". min == max gives an exact
            // count.
            std::string range = c.max < 0        ? "at least " + std::to_string(c.min)
                                : c.min == c.max ? std::to_string(c.min)
                                                 : std::to_string(c.min) + " to " + std::to_string(c.max);
            Verdict v =
                Compare(n >= c.min && (c.max < 0 || n <= c.max), range + ' ' + CountWords(c),
                        std::to_string(n) + (e.rowsComplete ? "" : " (rows went by unread: a lower bound)"));
            v.row = last;
            return v;
        }
        case ConditionKind::Toggles:
            return Toggling(c, e);
        case ConditionKind::Exited:
            // No exit code yet fails the condition as "still running".
            if (!e.exitCode)
                return Compare(false, "the program ended with " + std::to_string(c.number), "still running");
            return Compare(*e.exitCode == c.number, "the program ended with " + std::to_string(c.number),
                           *e.exitCode >= 128 ? "ended by signal " + std::to_string(*e.exitCode - 128)
                                              : "ended with " + std::to_string(*e.exitCode));
    }
    // Reached only by a kind value outside the listed cases.
    return Compare(false, "a known condition", "an unknown one");
}

}  // namespace checker
