/*
 * Answers one script line: it splits the line into blank-separated words, finds the first word in
 * the shared commands' table and calls the handler at the same row of kHandlers, which a
 * static_assert keeps aligned with that table. A handler checks its word count and arguments,
 * answering with the command's usage line when they do not fit, then changes or reads the
 * HostedBoard at the given time and ends its answer with "ok". The describe helpers turn
 * snapshots, warnings and history records into text lines, passing client text through Echo with a
 * length bound.
 */
#include "board/host/controlprotocol.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "board/host/answertext.h"
#include "board/model/modules/types.h"
#include "board/model/wiring.h"
#include "common/chips/supply.h"
#include "common/text/format.h"
#include "common/text/hextext.h"
#include "common/wire/addresses.h"
#include "common/wire/controlcommands.h"

namespace board::host {

namespace {

using boardlink::ControlCommand;
using boardlink::kControlCommands;
using boardlink::kMonitorMost;

std::string helpText() {
    // width is the longest "name arguments" usage in the table, so every meaning starts two blanks
    // past it: with a longest usage of 10 characters, a 4-character usage gets 8 blanks of
    // padding.
    std::size_t width = 0;
    for (const ControlCommand& c : kControlCommands)
        width = std::max(width, c.name.size() + 1 + c.arguments.size());
    std::string out;
    for (const ControlCommand& c : kControlCommands) {
        std::string usage(c.name);
        if (!c.arguments.empty()) usage += ' ' + std::string(c.arguments);
        out += usage + std::string(width + 2 - usage.size(), ' ') + std::string(c.meaning) + '\n';
    }
    out += "modules:";
    for (ModuleKind kind : AllModules()) out += ' ' + std::string(ControlName(kind));
    return out + "\n(or as the board's list names them, or keypad, stepper, 7-segment, ..., in any case)\n";
}

const ControlCommand* findCommand(std::string_view name) {
    for (const ControlCommand& c : kControlCommands)
        if (c.name == name) return &c;
    return nullptr;
}

// Blanks are space, tab and CR, so a line ending in CRLF loses its CR, and runs of blanks yield no
// empty words. The words are views into line, which must outlive them.
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<bool> onOff(std::string_view w) {
    if (w == "on" || w == "1") return true;
    if (w == "off" || w == "0") return false;
    return std::nullopt;
}

std::optional<bool> downUp(std::string_view w) {
    if (w == "down" || w == "press") return true;
    if (w == "up" || w == "release") return false;
    return std::nullopt;
}

// 1..4 as index 0..3.
std::optional<int> oneToFour(std::string_view w) {
    // '3' gives index 2; anything but a single digit 1 to 4 is refused.
    if (w.size() == 1 && w[0] >= '1' && w[0] <= '4') return w[0] - '1';
    return std::nullopt;
}

std::optional<double> volts(std::string_view w) {
    // The word is copied because strtod needs a terminated string; the 32-character cap bounds
    // that copy.
    if (w.empty() || w.size() > 32) return std::nullopt;
    const std::string text(w);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The end check refuses trailing text such as "2.5V", and the negated range test also refuses
    // NaN, for which every comparison is false.
    if (end != text.c_str() + text.size() || !(v >= 0.0 && v <= kSupplyVolts)) return std::nullopt;
    return v;
}

// The state lines of s, with program as the last program connected then; accesses ends them.
std::string describeState(const HostedBoard& hosted, const Snapshot& s, const std::string& program,
                          const std::string& accesses) {
    std::ostringstream o;
    o << "module " << ControlName(s.module) << (hosted.automatic ? " automatic" : " manual") << '\n';
    o << "program " << (program.empty() ? "-" : program) << '\n';
    o << "ppi mode=" << common::text::HexText(s.modeWord, 2) << " pa=" << common::text::HexText(s.ports[0], 2)
      << " pb=" << common::text::HexText(s.ports[1], 2) << " pc=" << common::text::HexText(s.ports[2], 2)
      << '\n';
    std::string modules;
    // Each module kind whose type has a state writer is handed the snapshot and appends its own
    // lines.
    for (const ModuleKind kind : AllModules())
        if (const auto state = TypeOf(kind).state) state(s, modules);
    o << modules;
    o << "warnings " << s.warningTotal << '\n';
    o << accesses << '\n';
    return o.str();
}

std::string describeState(const HostedBoard& hosted, Time now) {
    return describeState(
        hosted, hosted.board.snapshot(now), hosted.program,
        "accesses drives=" + std::to_string(hosted.drives) + " senses=" + std::to_string(hosted.senses));
}

std::string describeWarnings(const HostedBoard& hosted) {
    std::string out;
    for (const Warning& w : hosted.board.warnings().recent()) {
        // The warning's time is written in seconds with six decimals.
        out += common::text::FixedText(std::chrono::duration<double>(w.time).count(), 6) + ' ' + w.text;
        out += '\n';
    }
    return out;
}

std::string error(std::string why) {
    return "error " + why + '\n';
}

std::string usage(const ControlCommand& c) {
    return error("usage: " + std::string(c.name) + (c.arguments.empty() ? "" : " ") +
                 std::string(c.arguments));
}

// A count of 1..most, as given.
std::optional<std::size_t> count(std::string_view w, std::size_t most) {
    // At most 9 digits keeps stoul from overflowing even a 32-bit unsigned long, since 999999999
    // is below 2^32.
    if (w.empty() || w.size() > 9 || w.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const std::size_t n = std::stoul(std::string(w));
    if (n < 1 || n > most) return std::nullopt;
    return n;
}

// The last n records of the history as rows.
std::string describeMonitor(const HostedBoard& hosted, std::size_t n) {
    const History& h = hosted.history;
    std::string out;
    // Asking for more rows than are kept gives all kept ones: with 5 records held and n = 20, k
    // runs from end - 5 to end - 1.
    for (std::uint64_t k = h.end() - std::min<std::uint64_t>(n, h.size()); k < h.end(); ++k)
        out += Echo(h.row(k).text(), 1024) + '\n';
    return out;
}

// The state right after a record: its row, then the state lines.
std::string describeAt(const HostedBoard& hosted, std::uint64_t number) {
    const History& h = hosted.history;
    // stateAfter is empty for a record the history no longer holds or has not reached; the error
    // names the kept range, first included and end not.
    const auto state = h.stateAfter(number);
    if (!state)
        return error("record " + std::to_string(number) + " is not kept: the history holds " +
                     std::to_string(h.first()) + " to " + std::to_string(h.end()) + " (not included)");
    const Row row = h.row(number);
    return describeState(hosted, *state, row.program,
                         "at " + Echo(row.text().substr(row.text().find_first_not_of(' ')), 1024)) +
           "ok\n";
}

}  // namespace

namespace {

// One command as the parser found it: its words (the command's name first), the board, the time.
struct Call {
    // These are references into RunControlCommand's locals, valid only while the handler runs.
    const std::vector<std::string_view>& w;
    HostedBoard& hosted;
    Time now;
    const ControlCommand& known;
    std::size_t n() const { return w.size(); }
};
using Handler = std::string (*)(const Call&);

std::string SetInput(const Call& c) {
    if (c.n() != 3) return usage(c.known);
    const auto index = oneToFour(c.w[1]);
    const auto on = onOff(c.w[2]);
    if (!index || !on) return usage(c.known);
    // dip and dcin share this handler; the command's own word picks which input is set.
    if (c.w[0] == "dip")
        c.hosted.board.setDipSwitch(*index, *on, c.now);
    else
        c.hosted.board.setDcInput(*index, *on, c.now);
    return "ok\n";
}

std::string Key(const Call& c) {
    if (c.n() != 3) return usage(c.known);
    const auto down = downUp(c.w[2]);
    // A key is one character, and setKey's false for a key the board lacks is answered with usage
    // like any other bad argument.
    if (c.w[1].size() != 1 || !down || !c.hosted.board.setKey(c.w[1][0], *down, c.now)) return usage(c.known);
    return "ok\n";
}

std::string Knob(const Call& c) {
    if (c.n() != 3) return usage(c.known);
    const auto v = volts(c.w[2]);
    if ((c.w[1] != "0" && c.w[1] != "1") || !v) return usage(c.known);
    // The word is "0" or "1" here, so subtracting '0' gives knob index 0 or 1.
    c.hosted.board.setKnob(c.w[1][0] - '0', *v, c.now);
    return "ok\n";
}

std::string Module(const Call& c) {
    if (c.n() < 2) return usage(c.known);
    const bool byHand = c.w[0] == "module";
    // Only "module auto" returns to following the program; "plug auto" is looked up as a module
    // name.
    if (byHand && c.n() == 2 && c.w[1] == "auto") {
        c.hosted.chooseModule(std::nullopt, c.now);
        return "ok\n";
    }
    // A name may be the selector's own words: "module Keypad 3 x 4".
    const std::string_view name(c.w[1].data(), c.w.back().data() + c.w.back().size() - c.w[1].data());
    const auto kind = ModuleForName(name);
    if (!kind) return error("no module '" + Echo(name, 32) + "'; see help");
    if (byHand)
        c.hosted.chooseModule(*kind, c.now);
    else
        c.hosted.plugForProgram(*kind, c.now);
    return "ok\n";
}

std::string Reset(const Call& c) {
    if (c.n() != 1) return usage(c.known);
    c.hosted.reset(c.now);
    return "ok\n";
}

std::string State(const Call& c) {
    if (c.n() != 1) return usage(c.known);
    return describeState(c.hosted, c.now) + "ok\n";
}

std::string Warnings(const Call& c) {
    if (c.n() != 1) return usage(c.known);
    return describeWarnings(c.hosted) + "ok\n";
}

std::string ClearWarnings(const Call& c) {
    if (c.n() != 1) return usage(c.known);
    c.hosted.board.clearWarnings();
    return "ok\n";
}

std::string Record(const Call& c) {
    if (c.n() != 2) return usage(c.known);
    // "stop" ends the running recording; any other word is taken as the new recording's path.
    const std::string why = c.w[1] == "stop" ? c.hosted.stopRecording(c.now)
                                             : c.hosted.startRecording(std::string(c.w[1]), c.now);
    return why.empty() ? "ok\n" : error(why);
}

std::string Monitor(const Call& c) {
    if (c.n() > 2) return usage(c.known);
    // Without a count the last 20 records are shown; a given count must lie in 1..kMonitorMost.
    const auto rows = c.n() == 2 ? count(c.w[1], kMonitorMost) : std::optional<std::size_t>(20);
    if (!rows) return usage(c.known);
    return describeMonitor(c.hosted, *rows) + "ok\n";
}

std::string At(const Call& c) {
    const std::size_t n = c.n();
    if (n == 3 && c.w[1] == "record") {
        const std::string digits(c.w[2]);
        // At most 19 digits stays below the largest 64-bit value, so stoull cannot overflow.
        if (digits.empty() || digits.size() > 19 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return usage(c.known);
        return describeAt(c.hosted, std::stoull(digits));
    }
    if (n != 2 && n != 3) return usage(c.known);
    const std::string text(c.w[n - 1]);
    // In the three-word form the middle word names the program whose records are searched; with
    // two words the search takes every program.
    const std::string_view program = n == 3 ? c.w[1] : std::string_view{};
    char* end = nullptr;
    // A word over 32 characters leaves end null, so the end check below refuses it along with
    // trailing text, negatives and NaN.
    const double ms = text.size() <= 32 ? std::strtod(text.c_str(), &end) : -1.0;
    if (end != text.c_str() + text.size() || !(ms >= 0.0 && ms < 1e12)) return usage(c.known);
    const auto number = c.hosted.history.lastAtOrBeforeSinceConnect(
        std::chrono::duration_cast<Time>(std::chrono::duration<double, std::milli>(ms)), program);
    if (!number)
        return error("no operation kept at or before " + Echo(text, 32) + " ms" +
                     (program.empty() ? "" : " of " + Echo(program, 64)));
    return describeAt(c.hosted, *number);
}

std::string Open(const Call& c) {
    // Only lpt2 can be opened, and only when the process gave the hosted board an openBoard
    // function.
    if (c.n() != 2 || c.w[1] != "lpt2") return usage(c.known);
    if (!c.hosted.openBoard) return error("this board process cannot open another board");
    const std::string why = c.hosted.openBoard(boardlink::Lpt2Address);
    return why.empty() ? "ok\n" : error(why);
}

std::string Help(const Call& c) {
    if (c.n() != 1) return usage(c.known);
    return helpText() + "ok\n";
}

// One handler for each row of the commands' table, in the table's order.
struct HandlerRow {
    std::string_view name;
    Handler handler;
};
// Row k here must be the handler of row k of kControlCommands, because RunControlCommand picks the
// handler by the found command's position; the static_assert below checks names and non-null
// handlers at compile time.
constexpr std::array<HandlerRow, boardlink::kControlCommands.size()> kHandlers{{
    {"dip", SetInput},
    {"dcin", SetInput},
    {"key", Key},
    {"knob", Knob},
    {"module", Module},
    {"plug", Module},
    {"reset", Reset},
    {"state", State},
    {"warnings", Warnings},
    {"clear-warnings", ClearWarnings},
    {"record", Record},
    {"monitor", Monitor},
    {"at", At},
    {"open", Open},
    {"help", Help},
}};

constexpr bool EveryCommandHasItsHandler() {
    for (std::size_t k = 0; k < kHandlers.size(); ++k)
        if (kHandlers[k].name != boardlink::kControlCommands[k].name || !kHandlers[k].handler) return false;
    return true;
}
static_assert(EveryCommandHasItsHandler(), "kHandlers follows the rows of kControlCommands, one each");

}  // namespace

std::string RunControlCommand(std::string_view line, HostedBoard& hosted, Time now) {
    const std::vector<std::string_view> w = words(line);
    // A line of only blanks yields no words and is answered as empty.
    if (w.empty()) return error("empty command");
    const ControlCommand* known = findCommand(w[0]);
    if (!known) return error("unknown command '" + Echo(w[0], 32) + "'; see help");
    // The command's position is its pointer's distance from the start of the table, which is also
    // its row in kHandlers.
    const auto row = static_cast<std::size_t>(known - boardlink::kControlCommands.data());
    return kHandlers[row].handler({w, hosted, now, *known});
}

}  // namespace board::host
