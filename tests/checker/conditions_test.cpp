// Each kind of condition against a board model fed known traffic through the bus, read the two
// ways the checker reads a board: the `state` and `monitor` answers of the control protocol (a live
// board) and the model's own snapshot and history (a recording replayed). Tolerances at their edges.

#include "checker/conditions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <variant>

#include "board/host/controlprotocol.h"
#include "board/host/hostedboard.h"
#include "boardlink/bus/bus.h"
#include "boardlink/ports/inprocessport.h"
#include "checker/scenario.h"
#include "checker/state.h"

namespace checker {
namespace {

using namespace std::chrono_literals;

// Wires a hosted board to an in-process port at LPT1 and points the global bus at it with no
// delay; both clocks start at the same stamp and move only through after(), so row times and
// periods are exact.
class Conditions : public ::testing::Test {
protected:
    // every access at one stamp: the periods are exactly the pauses between the writes
    Conditions() : hosted(board::Time{}), port(board::Time{}) {
        port.attach(boardlink::Lpt1Address, &hosted.board);
        boardlink::SetPortIo(&port);
        boardlink::PortAddress = boardlink::Lpt1Address;
        boardlink::DelayTime = 0;
        boardlink::BuildLevelTable();
        // Resets the program's mode word global so each test starts without one.
        boardlink::SetProgramModeWord(std::nullopt);
        // The history starts with a connected program at the starting stamp, before any bus
        // traffic.
        hosted.history.programConnected("student", port.now());
    }
    ~Conditions() override { boardlink::SetPortIo(nullptr); }

    // Switching modules mid-test keeps the history, and automatic is turned off on every plug.
    void plug(const char* module) {
        hosted.board.select(*board::ModuleForName(module), port.now());
        hosted.automatic = false;
    }
    // reg is the PPI register index, as the tests use it: 0 is PA, 1 PB, 2 PC and 3 the control
    // register that takes mode words.
    void write(unsigned value, unsigned reg) { boardlink::WritePort(value, reg); }
    // Only the port's clock moves, so the next access is stamped d later.
    void after(board::Time d) { port.advance(d); }

    // Runs the command at the port's current stamp and keeps every answer line except the bare
    // "ok".
    std::vector<std::string> answer(const std::string& command) {
        std::istringstream in(board::host::RunControlCommand(command, hosted, port.now()));
        std::vector<std::string> lines;
        std::string line;
        while (std::getline(in, line))
            if (line != "ok") lines.push_back(line);
        return lines;
    }
    // The state as a live board's control socket gives it; checked against the model's own.
    State now() {
        // Each field parsed from the control answer must match the state computed from the model's
        // snapshot; when parsing fails, the model's state is returned so the test can go on.
        std::string error;
        const auto parsed = ParseState(answer("state"), error);
        EXPECT_TRUE(parsed) << error;
        const State model = StateOf(hosted.board.snapshot(port.now()), hosted.program);
        if (parsed) {
            EXPECT_EQ(parsed->leds, model.leds);
            EXPECT_EQ(parsed->segments, model.segments);
            EXPECT_EQ(parsed->dots, model.dots);
            EXPECT_EQ(parsed->lcd, model.lcd);
            EXPECT_EQ(parsed->cursorLine, model.cursorLine);
            EXPECT_EQ(parsed->cursorColumn, model.cursorColumn);
            EXPECT_EQ(parsed->dacVolts, model.dacVolts);
            EXPECT_EQ(parsed->stepperPosition, model.stepperPosition);
            EXPECT_EQ(parsed->stepperRate, model.stepperRate);
            EXPECT_EQ(parsed->speakerHz, model.speakerHz);
            EXPECT_EQ(parsed->mode, model.mode);
            EXPECT_EQ(parsed->dip, model.dip);
            EXPECT_EQ(parsed->warnings, model.warnings);
        }
        return parsed.value_or(model);
    }
    // The rows as `monitor` prints them; checked against the history's own.
    std::vector<BusRow> rows() {
        // Every monitor line must parse, and the answer must hold min(history size, 1000) rows.
        std::vector<BusRow> out;
        for (const auto& line : answer("monitor 1000")) {
            auto row = ParseMonitorRow(line);
            EXPECT_TRUE(row) << line;
            if (row) out.push_back(*row);
        }
        const auto& h = hosted.history;
        // `monitor` gives the newest 1000 at most
        EXPECT_EQ(out.size(), std::min<std::size_t>(h.size(), 1000));
        for (std::size_t i = 0; i < out.size() && i < h.size(); ++i) {
            // Aligns the answer with the newest history rows: with 1200 rows in history and 1000
            // returned, out[0] is compared with the row at h.end() - 1000.
            const BusRow model = RowOf(h.row(h.end() - out.size() + i));
            EXPECT_EQ(out[i].number, model.number);
            EXPECT_EQ(out[i].operation, model.operation);
            EXPECT_EQ(out[i].reg, model.reg);
            EXPECT_EQ(out[i].value, model.value);
            EXPECT_EQ(out[i].warning, model.warning);
        }
        return out;
    }

    // The condition written as a scenario's expect would have it.
    static Condition parse(const std::string& yaml) {
        const auto parsed =
            ParseScenario("name: t\nmodule: led\nsteps:\n  - expect: {" + yaml + "}\n", "t.yaml");
        if (const auto* e = std::get_if<ScenarioError>(&parsed)) ADD_FAILURE() << e->text();
        return std::get<Scenario>(parsed).steps.at(0).conditions.at(0);
    }
    // Takes the current state and all rows, kept in allRows for Evaluate calls made later;
    // spanBegin is the index of the first row in the step's span, and spanMs is its length in
    // milliseconds.
    Verdict judge(const std::string& yaml, const State& spanStart, std::size_t spanBegin = 0, Ms spanMs = 0,
                  const std::string& output = {}, std::optional<int> exit = {}) {
        const State s = now();
        allRows = rows();
        return Evaluate(parse(yaml), {s, spanStart, allRows, spanBegin, spanMs, output, exit, true});
    }
    // The span starts at the current state with no rows or time, so only conditions on the present
    // state can pass.
    bool holds(const std::string& yaml) { return judge(yaml, now()).passed; }

    board::host::HostedBoard hosted;
    boardlink::InProcessPort port;
    // Filled by judge; the tests that call Evaluate directly pass whatever judge last stored.
    std::vector<BusRow> allRows;
};

// Mode 0x80 makes every port an output, and PA drives the LEDs; first-mode judges the first mode
// word written, here 0x80.
TEST_F(Conditions, OutputsOfTheSimpleModules) {
    plug("led");
    write(0x80, 3);
    write(0x05, 0);
    EXPECT_TRUE(holds("leds: 0x05"));
    EXPECT_FALSE(holds("leds: 0x04"));
    const Verdict v = judge("leds: 0x04", now());
    EXPECT_EQ(v.expected, "leds 0x04");
    EXPECT_EQ(v.seen, "leds 0x05");
    EXPECT_TRUE(holds("mode: 0x80"));
    EXPECT_FALSE(holds("mode: 0x89"));
    EXPECT_TRUE(holds("first-mode: 0x80"));
    EXPECT_FALSE(holds("first-mode: 0x88"));

    plug("ssr");
    write(0x80, 3);
    write(0x09, 0);  // the switches are active low: PA 0x09 turns on L2 and L3
    // 0x09 leaves bits 1 and 2 low, so with active-low switches only L2 and L3 are on, listed in
    // order from the first.
    EXPECT_TRUE(holds("ssr: \"0 1 1 0\""));
    EXPECT_FALSE(holds("ssr: \"1 0 0 1\""));
}

// The model's half-scale voltage must exceed 2 V; the tolerance is inclusive: an expectation off
// by exactly 0.05 V passes, one off by 0.051 V fails.
TEST_F(Conditions, DacWithinItsTolerance) {
    plug("dac");
    write(0x80, 3);
    write(0x80, 0);  // half scale
    const double volts = now().dacVolts;
    ASSERT_GT(volts, 2.0);
    char edge[64];
    std::snprintf(edge, sizeof edge, "dac: %.3f ± 0.05", volts + 0.05);
    EXPECT_TRUE(holds(edge));
    std::snprintf(edge, sizeof edge, "dac: %.3f ± 0.05", volts - 0.05);
    EXPECT_TRUE(holds(edge));
    std::snprintf(edge, sizeof edge, "dac: %.3f ± 0.05", volts + 0.051);
    EXPECT_FALSE(holds(edge));
    std::snprintf(edge, sizeof edge, "dac: %.3f ± 0.05", volts - 0.051);
    EXPECT_FALSE(holds(edge));
}

// 200 rounds of four digits lit 1 ms each give 800 ms of scanning; the four codes must read as
// "1234", with no decimal point.
TEST_F(Conditions, ScannedSegmentsReadAsDigits) {
    plug("segment");
    write(0x80, 3);
    // one digit lit at a time, as the library's scan does it: position on PB, code on PA, blank
    const int codes[] = {0x06, 0x5B, 0x4F, 0x66};
    for (int round = 0; round < 200; ++round)
        for (int d = 0; d < 4; ++d) {
            write(d, 1);
            write(codes[d], 0);
            after(1ms);
            write(0x00, 0);
        }
    EXPECT_TRUE(holds("segments: \"1234\""));
    EXPECT_FALSE(holds("segments: \"1235\""));
    EXPECT_FALSE(holds("segments: \"1.234\""));
    // The seen text lists each digit quoted on its own.
    EXPECT_EQ(judge("segments: \"1235\"", now()).seen, "segments '1' '2' '3' '4'");
}

TEST_F(Conditions, ToggleTimingAtTheEdges) {
    plug("led");
    write(0x80, 3);
    const State start = now();
    // Rows recorded so far, so the span starts with the first toggle write.
    const std::size_t begin = rows().size();
    // LED 0 every 500 ms, the fourth period 525 ms (+5 %), then 476 ms (-4.8 %)
    const int periods[] = {500, 500, 500, 525, 476, 500};
    bool on = false;
    Ms total = 0;
    // Writes land at 0, 500, 1000, 1500, 2025, 2501 and 3001 ms: seven changes, six gaps and a
    // 3001 ms span; 525 ms is exactly +5 % of 500, so 5 % and 25 ms pass, while 4.9 % and 24 ms
    // fail.
    for (int p : periods) {
        on = !on;
        write(on ? 0x01 : 0x00, 0);
        after(std::chrono::milliseconds(p));
        total += p;
    }
    on = !on;
    write(on ? 0x01 : 0x00, 0);
    EXPECT_TRUE(judge("toggles: {led: 0, every: 500ms, tolerance: 5%}", start, begin, total).passed);
    EXPECT_FALSE(judge("toggles: {led: 0, every: 500ms, tolerance: 4.9%}", start, begin, total).passed);
    EXPECT_TRUE(judge("toggles: {led: 0, every: 500ms, tolerance: 25ms}", start, begin, total).passed);
    EXPECT_FALSE(judge("toggles: {led: 0, every: 500ms, tolerance: 24ms}", start, begin, total).passed);
    // another LED never changed; a span twice as long wants twice the changes
    EXPECT_FALSE(judge("toggles: {led: 1, every: 500ms}", start, begin, total).passed);
    // Over 6002 ms a 500 ms toggle would need about twice as many changes, so the same seven are
    // too few.
    const Verdict few = judge("toggles: {led: 0, every: 500ms, tolerance: 5%}", start, begin, total * 2);
    EXPECT_FALSE(few.passed);
    EXPECT_NE(few.seen.find("7 changes"), std::string::npos) << few.seen;
    const Verdict ok = judge("toggles: {led: 0, every: 500ms, tolerance: 5%}", start, begin, total);
    EXPECT_EQ(ok.seen, "7 changes, 476.0 to 525.0 ms apart");
    const Verdict off = judge("toggles: {led: 0, every: 500ms, tolerance: 4.9%}", start, begin, total);
    EXPECT_NE(off.seen.find("525.0 ms"), std::string::npos) << off.seen;
    // A failing timing verdict points at a row.
    ASSERT_TRUE(off.row);
}

TEST_F(Conditions, CountsWithinTheSpan) {
    plug("led");
    write(0x80, 3);
    write(0x01, 0);
    write(0x01, 0);
    // The span starts after the mode word and two PA writes of 0x01; within it come PA 0x01, PA
    // 0x02 and PB 0x01.
    const std::size_t begin = rows().size();
    const State start = now();
    write(0x01, 0);
    write(0x02, 0);
    write(0x01, 1);
    EXPECT_TRUE(judge("count: {register: PA, value: 0x01, min: 1, max: 1}", start, begin).passed);
    EXPECT_FALSE(judge("count: {register: PA, value: 0x01, min: 2}", start, begin).passed);
    // since: start counts from the start of the history, so it also sees the two earlier PA writes
    // of 0x01: 3 in all.
    EXPECT_TRUE(
        judge("count: {register: PA, value: 0x01, min: 3, max: 3, since: start}", start, begin).passed);
    EXPECT_FALSE(judge("count: {register: PA, value: 0x01, min: 4, since: start}", start, begin).passed);
    EXPECT_TRUE(judge("count: {register: PA, access: write, min: 2, max: 2}", start, begin).passed);
    EXPECT_TRUE(judge("count: {access: write, min: 3, max: 3}", start, begin).passed);
    EXPECT_TRUE(judge("count: {access: read, min: 0, max: 0}", start, begin).passed);
    // The only control write is the mode word before the span, so it counts only with since:
    // start.
    EXPECT_FALSE(judge("count: {register: control, min: 1}", start, begin).passed);
    EXPECT_TRUE(judge("count: {register: control, min: 1, since: start}", start, begin).passed);
}

// Mode 0x89 makes port C an input, so writing to it is a warning.
TEST_F(Conditions, WarningsSinceTheStartAndTheStep) {
    plug("dipsw");
    write(0x89, 3);  // PC input
    const State clean = now();
    const std::size_t begin = rows().size();
    EXPECT_TRUE(holds("no-warnings: since-start"));
    write(0x55, 2);  // a write to an input port drives nothing: a warning
    const Verdict v = judge("no-warnings: since-step", clean, begin);
    EXPECT_FALSE(v.passed);
    EXPECT_NE(v.seen.find("1 warning, the first: "), std::string::npos) << v.seen;
    EXPECT_TRUE(v.row);
    EXPECT_FALSE(judge("no-warnings: since-start", clean, begin).passed);
    // A span that begins after the warning's row sees none, so since-step passes again.
    EXPECT_TRUE(judge("no-warnings: since-step", now(), rows().size()).passed);
}

TEST_F(Conditions, InputsTheLcdAndTheProgram) {
    plug("dipsw");
    hosted.board.setDipSwitch(0, true, port.now());
    hosted.board.setDipSwitch(2, true, port.now());
    // Switches 0 and 2 are on, listed from switch 0.
    EXPECT_TRUE(holds("dip: \"1 0 1 0\""));
    EXPECT_FALSE(holds("dip: \"1 0 0 0\""));
    const State s = now();
    const std::string out = "CH0 255 = 5.00 V\nCH1 128\n";
    // stdout-line wants a whole output line, while stdout-has accepts a substring, so "CH1 12"
    // fails the first and passes the second.
    EXPECT_TRUE(Evaluate(parse("stdout-line: \"CH1 128\""), {s, s, allRows, 0, 0, out, {}, true}).passed);
    EXPECT_FALSE(Evaluate(parse("stdout-line: \"CH1 12\""), {s, s, allRows, 0, 0, out, {}, true}).passed);
    EXPECT_TRUE(Evaluate(parse("stdout-has: \"CH1 12\""), {s, s, allRows, 0, 0, out, {}, true}).passed);
    // With no exit code recorded, exit: 0 fails.
    EXPECT_FALSE(Evaluate(parse("exit: 0"), {s, s, allRows, 0, 0, out, {}, true}).passed);
    EXPECT_TRUE(Evaluate(parse("exit: 0"), {s, s, allRows, 0, 0, out, 0, true}).passed);
    EXPECT_FALSE(Evaluate(parse("exit: 0"), {s, s, allRows, 0, 0, out, 1, true}).passed);
    State lcd = s;
    lcd.lcd = {"HELLO           ", std::string(16, ' ')};
    lcd.cursorLine = 0;
    lcd.cursorColumn = 5;
    // Trailing spaces in the expectation or the LCD line do not matter, but "HELL" fails against
    // "HELLO"; an empty expectation matches a blank line, and the cursor is written as
    // line,column.
    EXPECT_TRUE(Evaluate(parse("lcd-1: \"HELLO\""), {lcd, s, allRows, 0, 0, out, {}, true}).passed);
    EXPECT_TRUE(Evaluate(parse("lcd-1: \"HELLO   \""), {lcd, s, allRows, 0, 0, out, {}, true}).passed);
    EXPECT_FALSE(Evaluate(parse("lcd-1: \"HELL\""), {lcd, s, allRows, 0, 0, out, {}, true}).passed);
    EXPECT_TRUE(Evaluate(parse("lcd-2: \"\""), {lcd, s, allRows, 0, 0, out, {}, true}).passed);
    EXPECT_TRUE(Evaluate(parse("lcd-cursor: \"0,5\""), {lcd, s, allRows, 0, 0, out, {}, true}).passed);
    EXPECT_FALSE(Evaluate(parse("lcd-cursor: \"0,6\""), {lcd, s, allRows, 0, 0, out, {}, true}).passed);
}

TEST_F(Conditions, StepperDirectionAndSpeakerPitch) {
    // No module is plugged here; the before and after states are built by hand, so only Evaluate's
    // comparison is tested.
    State before = now();
    State after = before;
    after.stepperPosition = before.stepperPosition + 4;
    after.speakerHz = 440;
    const auto eval = [&](const char* yaml) {
        return Evaluate(parse(yaml), {after, before, allRows, 0, 0, {}, {}, true}).passed;
    };
    EXPECT_TRUE(eval("stepper-direction: forward"));
    EXPECT_FALSE(eval("stepper-direction: backward"));
    EXPECT_FALSE(eval("stepper-direction: still"));
    EXPECT_TRUE(eval("stepper-position: 4"));
    EXPECT_TRUE(eval("speaker: 431.4 ± 2%"));   // 431.4 * 1.02 = 440.03
    EXPECT_FALSE(eval("speaker: 431.3 ± 2%"));  // 439.93
    EXPECT_TRUE(eval("speaker: 440"));
}

}  // namespace
}  // namespace checker
