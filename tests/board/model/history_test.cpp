// The board's history: the operations its decoder saw, in order and nothing else; the board
// rebuilt from it equals the board as it was; its memory stays bounded whatever the rate.

#include "board/model/history.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "boardlink/bus/bus.h"
#include "tests/board/model/boardfixture.h"
#include "tests/support/heldbytes.h"

namespace {

using board::History;
using board::ModuleKind;
using board::Time;

// Everything a snapshot shows, as text a failure prints.
std::string StateText(const board::Snapshot& s) {
    std::ostringstream o;
    o << "module " << static_cast<int>(s.module) << " mode " << int(s.modeWord) << " ports";
    for (int p = 0; p < 3; ++p) o << ' ' << int(s.ports[p]) << '/' << int(s.outputs[p]);
    o << "\nleds " << int(s.leds) << " relay " << s.relay << " dac " << int(s.dacCode) << "\nssr";
    for (bool b : s.switches) o << b;
    o << "\nsegments";
    for (const auto& digit : s.segments)
        for (const auto& lamp : digit) o << ' ' << lamp.lit << ':' << lamp.onFraction;
    o << "\ndots";
    for (const auto& row : s.dots)
        for (const auto& lamp : row) o << ' ' << lamp.lit << ':' << lamp.onFraction;
    o << "\nlcd " << s.lcd.lines[0] << '|' << s.lcd.lines[1] << ' ' << s.lcd.displayOn << s.lcd.cursorOn
      << s.lcd.blinkOn << ' ' << s.lcd.cursorLine << ',' << s.lcd.cursorColumn << "\ninputs ";
    for (bool b : s.dipSwitches) o << b;
    for (bool b : s.dcInputs) o << b;
    for (bool b : s.keys) o << b;
    o << ' ' << s.knobs[0] << ' ' << s.knobs[1] << "\nmotor " << s.motor.drive << ' ' << s.motor.speed
      << "\nstepper " << int(s.stepper.phases) << ' ' << s.stepper.position << ' ' << s.stepper.steps << ' '
      << s.stepper.invalid << ' ' << s.stepper.stepRateHz << "\nspeaker " << s.speaker.level << ' '
      << s.speaker.frequencyHz << "\nwarnings " << s.warningTotal;
    for (const auto& w : s.warnings) o << "\n  " << w.time.count() << ' ' << w.text;
    return o.str();
}

class HistoryTest : public boardtest::BoardTest {
protected:
    // The live board right after the newest record.
    std::string liveState() const {
        return StateText(board.snapshot(Time(history.at(history.end() - 1).time)));
    }
    // "write PA 0x19  PA <- 0x19: LED0, LED3, LED4 on", one a line, from record from on.
    std::string operations(std::uint64_t from = 0) const {
        std::string out;
        for (std::uint64_t n = std::max(from, history.first()); n < history.end(); ++n) {
            const board::Row row = history.row(n);
            out +=
                row.operation + (row.reg.empty() ? "" : " " + row.reg + " " + row.hex) + "  " + row.meaning;
            if (!row.warning.empty()) out += "  ! " + row.warning;
            out += '\n';
        }
        return out;
    }
    void lcdByte(std::uint8_t byte, bool rs) {
        for (std::uint8_t nibble :
             {static_cast<std::uint8_t>(byte & 0xF0), static_cast<std::uint8_t>(byte << 4)}) {
            const unsigned lines = nibble | (rs ? 1u : 0u);
            boardlink::WritePort(lines | 0x04, 0);  // E high
            boardlink::WritePort(lines, 0);         // E falls: the controller takes the nibble
        }
        port.advance(std::chrono::microseconds(100));  // the controller's busy time
    }

    History history{board, "LPT1", Time{}};
};

// Runs a program's start-up trace ("out 0x378 0x0f", "in 0x378 0x8f", "sleep 10", one a line)
// through the port; a line "..." ends a trace that goes on.
void RunTrace(boardlink::InProcessPort& port, const std::string& path) {
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::string word;
    while (in >> word) {
        unsigned a = 0, v = 0;
        if (word == "...") return;
        if (word == "sleep") {
            in >> v;
            port.sleep(v);
        } else if (word == "out") {
            in >> std::hex >> a >> v >> std::dec;
            port.out(static_cast<std::uint16_t>(a), static_cast<std::uint8_t>(v));
        } else if (word == "in") {
            in >> std::hex >> a >> v >> std::dec;
            port.in(static_cast<std::uint16_t>(a));
        } else {
            FAIL() << "unknown trace line " << word;
        }
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class StartupOperations : public HistoryTest, public ::testing::WithParamInterface<const char*> {};

// Each program's start-up as it reaches the board: every operation in order, nothing extra, with
// its meaning on the program's module.
TEST_P(StartupOperations, MatchTheProgramsTrace) {
    const std::string program = GetParam();
    plug(*board::ModuleForProgram(program));
    const std::uint64_t from = history.end();
    RunTrace(port, std::string(VANTIX_TESTS_DIR) + "/cli/" + program + ".startup");
    EXPECT_EQ(operations(from),
              ReadFile(std::string(VANTIX_TESTS_DIR) + "/board/model/history/" + program + ".ops"));
}

INSTANTIATE_TEST_SUITE_P(Programs, StartupOperations,
                         ::testing::Values("led-demo", "ssrac-demo", "relay-demo", "dac-demo", "segment-demo",
                                           "dotled-demo", "lcd-demo", "dipsw-demo", "dcin-demo",
                                           "scankey-demo", "adc0832-demo", "onoff-demo", "motorctl-demo",
                                           "stepping-demo", "speaker-demo"),
                         [](const auto& info) {
                             std::string name = info.param;
                             name.erase(name.find('-'));
                             return name;
                         });

// Reads and inputs: one read operation per read cycle, however many registers the PC reads in it.
TEST_F(HistoryTest, ReadsAndInputsInWords) {
    plug(ModuleKind::DipSwitches);
    boardlink::WritePort(0x89, 3);  // PA, PB out, PC in
    board.setDipSwitch(0, true, port.now());
    board.setDipSwitch(2, true, port.now());
    const std::uint64_t from = history.end();
    EXPECT_EQ(read(2), 0x5F);
    board.setDipSwitch(0, false, port.now());
    plug(ModuleKind::Keypad);
    boardlink::WritePort(0x88, 3);  // PC upper in, lower out
    boardlink::WritePort(0x05, 2);  // the second column low
    board.setKey('5', true, port.now());
    read(2);
    EXPECT_EQ(operations(from),
              "read PC 0x5f  PC -> 0x5f: DIP 1..4 = 1 0 1 0\n"
              "input  DIP switch 1 off\n"
              "module  Keypad 3 x 4 plugged in\n"
              "mode control 0x88  mode word: PA out, PB out, PC upper in, PC lower out\n"
              "write PC 0x05  PC <- 0x05: column 2 selected\n"
              "input  key 5 down\n"
              "read PC 0xd5  PC -> 0xd5: rows 2 low, key 5\n");
}

// What writes mean on the module plugged in, from its wiring.
TEST_F(HistoryTest, WritesInWordsPerModule) {
    boardlink::WritePort(0x80, 3);
    std::uint64_t from = history.end();
    boardlink::WritePort(0x19, 0);
    EXPECT_EQ(operations(from), "write PA 0x19  PA <- 0x19: LED0, LED3, LED4 on\n");

    // Segments by the board's labels; a byte written to a port that is an input reaches nothing.
    plug(ModuleKind::SevenSegment);
    boardlink::WritePort(0x80, 3);
    from = history.end();
    boardlink::WritePort(0xC6, 0);
    boardlink::WritePort(0x01, 1);
    boardlink::WritePort(0x9B, 3);
    boardlink::WritePort(0x01, 0);
    boardlink::WritePort(0x92, 3);  // PA and PB in, PC out
    boardlink::WritePort(0x00, 2);
    EXPECT_EQ(
        operations(from),
        "write PA 0xc6  PA <- 0xc6: segments b, c, g, dp\n"
        "write PB 0x01  PB <- 0x01: digit 1 selected\n"
        "mode control 0x9b  mode word: PA in, PB in, PC upper in, PC lower in\n"
        "write PA 0x01  PA <- 0x01: drives nothing (port A is an input)  ! port A is an input since mode "
        "word 0x9b: the write of 0x01 drives nothing \u2014 the program's mode word makes it an input\n"
        "mode control 0x92  mode word: PA in, PB in, PC upper out, PC lower out\n"
        "write PC 0x00  PC <- 0x00\n");

    plug(ModuleKind::Lcd);
    boardlink::WritePort(0x80, 3);
    from = history.end();
    // The controller starts with an 8-bit interface: one nibble makes it a 4-bit one.
    boardlink::WritePort(0x24, 0);
    boardlink::WritePort(0x20, 0);
    port.advance(std::chrono::microseconds(100));
    lcdByte(0x28, false);
    lcdByte('H', true);
    lcdByte('H', true);
    EXPECT_EQ(operations(from),
              "write PA 0x24  PA <- 0x24: LCD E high, RS = 0, D7..D4 = 2\n"
              "write PA 0x20  PA <- 0x20: LCD function set: 4-bit, 1 line\n"
              "write PA 0x24  PA <- 0x24: LCD E high, RS = 0, D7..D4 = 2\n"
              "write PA 0x20  PA <- 0x20: LCD command, high nibble 0x2\n"
              "write PA 0x84  PA <- 0x84: LCD E high, RS = 0, D7..D4 = 8\n"
              "write PA 0x80  PA <- 0x80: LCD function set: 4-bit, 2 lines\n"
              "write PA 0x45  PA <- 0x45: LCD E high, RS = 1, D7..D4 = 4\n"
              "write PA 0x41  PA <- 0x41: LCD data, high nibble 0x4\n"
              "write PA 0x85  PA <- 0x85: LCD E high, RS = 1, D7..D4 = 8\n"
              "write PA 0x81  PA <- 0x81: LCD data 'H'\n"
              "write PA 0x45  PA <- 0x45: LCD E high, RS = 1, D7..D4 = 4\n"
              "write PA 0x41  PA <- 0x41: LCD data, high nibble 0x4\n"
              "write PA 0x85  PA <- 0x85: LCD E high, RS = 1, D7..D4 = 8\n"
              "write PA 0x81  PA <- 0x81: LCD data 'H'\n");

    from = history.end();
    plug(ModuleKind::Stepper);
    boardlink::WritePort(0x03, 0);
    boardlink::WritePort(0x05, 0);
    EXPECT_EQ(operations(from), "module  " + std::string(board::ModuleName(ModuleKind::Stepper)) +
                                    " plugged in\n"
                                    "write PA 0x03  PA <- 0x03: step to phase 0x03 (half step 1)\n"
                                    "write PA 0x05  PA <- 0x05: phase 0x05: opposite phases, no position  ! "
                                    "Stepper: pattern 0x5 energises opposite phases, no position\n");

    plug(ModuleKind::Adc);
    boardlink::WritePort(0x89, 3);  // PC in: nothing the ADC needs is driven yet
    boardlink::WritePort(0x88, 3);  // PC lower out, all low: /CS too
    boardlink::WritePort(0x07, 3);  // /CS high
    from = history.end();
    boardlink::WritePort(0x06, 3);  // /CS low
    boardlink::WritePort(0x05, 3);  // CLK high with DI low: a leading zero, which the chip ignores
    boardlink::WritePort(0x04, 3);  // CLK low
    boardlink::WritePort(0x01, 3);  // DI high: the start bit
    for (int k = 0; k < 5; ++k) {
        boardlink::WritePort(0x05, 3);              // CLK high
        boardlink::WritePort(0x04, 3);              // CLK low
        if (k == 0) boardlink::WritePort(0x00, 3);  // DI low
    }
    const std::string ops = operations(from);
    EXPECT_NE(ops.find("bit control 0x06  PC3 <- 0: ADC selected\n"
                       "bit control 0x05  PC2 <- 1: ADC clock: no start bit yet, DI = 0\n"),
              std::string::npos)
        << ops;
    EXPECT_NE(ops.find("bit control 0x05  PC2 <- 1: ADC clock 1 of 12: start bit, DI = 1\n"),
              std::string::npos)
        << ops;
    EXPECT_NE(ops.find("bit control 0x05  PC2 <- 1: ADC clock 5 of 12: D7 out, DI = 0\n"), std::string::npos)
        << ops;
    // Deselected, the chip takes no clock.
    from = history.end();
    boardlink::WritePort(0x07, 3);  // /CS high
    boardlink::WritePort(0x05, 3);  // CLK high
    EXPECT_EQ(operations(from),
              "bit control 0x07  PC3 <- 1: ADC deselected\n"
              "bit control 0x05  PC2 <- 1\n");

    // A power cycle leaves the LED bank plugged, as the board does.
    from = history.end();
    board.reset(port.now());
    boardlink::WritePort(0x80, 3);
    boardlink::WritePort(0x19, 0);
    EXPECT_EQ(operations(from),
              "reset  power cycle: PPI to inputs, modules at power-on\n"
              "mode control 0x80  mode word: PA out, PB out, PC upper out, PC lower out\n"
              "write PA 0x19  PA <- 0x19: LED0, LED3, LED4 on\n");
}

// Rebuilt from the nearest copy, the board after any kept record is the board as it was then.
TEST_F(HistoryTest, ReplayEqualsLive) {
    std::map<std::uint64_t, std::string> seen;
    std::uint32_t noise = 12345;
    const auto next = [&noise] { return noise = noise * 1103515245u + 12345u, noise >> 16; };
    const ModuleKind kinds[] = {ModuleKind::DotMatrix,   ModuleKind::Lcd, ModuleKind::Stepper,
                                ModuleKind::Speaker,     ModuleKind::Adc, ModuleKind::SpeedMotor,
                                ModuleKind::SevenSegment};
    // Far more than one block of records, through every kind of record.
    for (int round = 0; round < 16; ++round) {
        plug(kinds[round % 7]);
        boardlink::WritePort(round == 4 ? 0x81 : 0x80, 3);
        for (int k = 0; k < 2400; ++k) {
            const unsigned r = next();
            if (r % 97 == 0) board.setKnob(r % 2, (r % 500) / 100.0, port.now());
            if (r % 89 == 0) board.setKey("1234567890AB"[r % 12], r % 2, port.now());
            if (r % 83 == 0) board.setDipSwitch(r % 4, r % 2, port.now());
            if (r % 1499 == 0) board.reset(port.now());
            boardlink::WritePort(r & 0xFF, r % 7 == 0 ? 1 : (r % 11 == 0 ? 2 : 0));
            if (r % 13 == 0) read(2);
            if (r % 3 == 0) port.advance(std::chrono::microseconds(r % 900));
            if (r % 101 == 0) seen[history.end() - 1] = liveState();
        }
    }
    ASSERT_GT(history.end(), 2 * History::kBlock);
    ASSERT_GT(seen.size(), 50u);
    for (const auto& [number, state] : seen) {
        const auto rebuilt = history.stateAfter(number);
        ASSERT_TRUE(rebuilt);
        ASSERT_EQ(StateText(*rebuilt), state) << "after record " << number;
    }
    EXPECT_EQ(StateText(*history.stateAfter(history.end() - 1)), liveState());
    EXPECT_FALSE(history.stateAfter(history.end()));
}

// dotled-demo at Delay 0 for well over a minute's worth of operations: the history keeps what it
// promises and holds no more than its bound, by its own accounting and by the heap.
TEST_F(HistoryTest, MemoryStaysBounded) {
    plug(ModuleKind::DotMatrix);
    boardlink::WritePort(0x80, 3);
    const long long heldBefore = testsupport::HeldBytes();
    // A board copy grows its largest where a module keeps the most: the speaker's periods.
    plug(ModuleKind::Speaker);
    Time t = port.now();
    board::PcPins pins{0x00, 0x0F};
    const auto write = [&](std::uint8_t value) {
        pins.data = static_cast<std::uint8_t>((value & 0xF0) | 0x04);  // PA, /RD high, /WR low
        pins.control = value & 0x0F;
        board.drive(pins, t);
        pins.data |= 0x08;
        board.drive(pins, t);
        t += std::chrono::microseconds(3);
    };
    std::size_t most = 0;
    for (int k = 0; k < 1'500'000; ++k) write(k % 2 ? 0x20 : 0x00);
    plug(ModuleKind::DotMatrix);
    for (int k = 0; k < 2'500'000; ++k) {
        write(static_cast<std::uint8_t>(k * 37));
        if (k % 100'000 == 0) most = std::max(most, history.bytes());
    }
    most = std::max(most, history.bytes());
    EXPECT_LE(most, History::kMaxBytes);
    EXPECT_LE(testsupport::HeldBytes() - heldBefore, static_cast<long long>(History::kMaxBytes));
    EXPECT_GE(history.size(), History::kMinKept);
    EXPECT_GE(history.size(), 1'000'000u);
    EXPECT_LE(history.size(), History::kCapacity);
    EXPECT_GT(history.first(), 0u);
    // The oldest kept record still has a board to rebuild from.
    EXPECT_TRUE(history.stateAfter(history.first()));
    EXPECT_EQ(StateText(*history.stateAfter(history.end() - 1)), liveState());
}

// Narrowing the rows and searching for a value, both ways, within the kept records.
TEST_F(HistoryTest, FiltersAndValueSearch) {
    history.programConnected("led-demo", port.now());
    boardlink::WritePort(0x80, 3);
    boardlink::WritePort(0x19, 0);
    read(0);
    history.programConnected("segment-demo", port.now());
    plug(ModuleKind::SevenSegment);
    boardlink::WritePort(0x02, 1);
    boardlink::WritePort(0x19, 0);
    read(1);
    const std::uint64_t first = history.first(), last = history.end() - 1;
    struct Case {
        board::RowFilter filter;
        std::vector<std::uint64_t> forward;  // records found from the first, in order
    };
    using A = board::RowFilter::Access;
    const Case cases[] = {
        {{0, A::Any, "", std::nullopt, false}, {1, 2, 5}},
        {{-1, A::Read, "", std::nullopt, false}, {2, 6}},
        {{-1, A::Any, "", 0x19, false}, {1, 2, 5}},
        {{-1, A::Any, "segment-demo", std::nullopt, false}, {3, 4, 5, 6}},
        {{-1, A::Write, "segment-demo", 0x19, false}, {5}},
        {{-1, A::Any, "", std::nullopt, true}, {1, 2, 4, 5, 6}},
        {{3, A::Read, "", std::nullopt, false}, {}},
    };
    ASSERT_EQ(last - first, 6u);
    for (const Case& c : cases) {
        std::vector<std::uint64_t> found;
        for (auto n = history.find(first, c.filter, false); n; n = history.find(*n, c.filter, false))
            found.push_back(*n - first);
        EXPECT_EQ(found, c.forward);
        std::vector<std::uint64_t> back;
        for (auto n = history.find(last + 1, c.filter, true); n; n = history.find(*n, c.filter, true))
            back.insert(back.begin(), *n - first);
        // Backwards from past the end finds the same records, the first one included when it passes.
        std::vector<std::uint64_t> expected = c.forward;
        if (c.filter.passes(history.at(first), history.programName(history.at(first).program)))
            expected.insert(expected.begin(), 0);
        EXPECT_EQ(back, expected);
    }
    EXPECT_EQ(history.row(first + 6).program, "segment-demo");
    EXPECT_EQ(history.row(first + 1).program, "led-demo");
}

// A function set to 8 bits re-initialises the controller: the meanings take whole bytes again,
// until a nibble makes it a 4-bit one anew.
TEST_F(HistoryTest, LcdMeaningsFollowAReinitialisation) {
    plug(ModuleKind::Lcd);
    boardlink::WritePort(0x80, 3);
    boardlink::WritePort(0x24, 0);
    boardlink::WritePort(0x20, 0);  // 4-bit
    port.advance(std::chrono::microseconds(100));
    lcdByte('H', true);
    const std::uint64_t from = history.end();
    lcdByte(0x30, false);  // function set: 8-bit
    boardlink::WritePort(0x84, 0);
    boardlink::WritePort(0x80, 0);  // one E pulse: a whole byte, 0x80
    port.advance(std::chrono::microseconds(100));
    boardlink::WritePort(0x24, 0);
    boardlink::WritePort(0x20, 0);  // 4-bit again
    port.advance(std::chrono::microseconds(100));
    lcdByte('i', true);
    EXPECT_EQ(operations(from),
              "write PA 0x34  PA <- 0x34: LCD E high, RS = 0, D7..D4 = 3\n"
              "write PA 0x30  PA <- 0x30: LCD command, high nibble 0x3\n"
              "write PA 0x04  PA <- 0x04: LCD E high, RS = 0, D7..D4 = 0\n"
              "write PA 0x00  PA <- 0x00: LCD function set: 8-bit, 1 line\n"
              "write PA 0x84  PA <- 0x84: LCD E high, RS = 0, D7..D4 = 8\n"
              "write PA 0x80  PA <- 0x80: LCD cursor to line 1, address 0x00\n"
              "write PA 0x24  PA <- 0x24: LCD E high, RS = 0, D7..D4 = 2\n"
              "write PA 0x20  PA <- 0x20: LCD function set: 4-bit, 1 line\n"
              "write PA 0x65  PA <- 0x65: LCD E high, RS = 1, D7..D4 = 6\n"
              "write PA 0x61  PA <- 0x61: LCD data, high nibble 0x6\n"
              "write PA 0x95  PA <- 0x95: LCD E high, RS = 1, D7..D4 = 9\n"
              "write PA 0x91  PA <- 0x91: LCD data 'i'\n");
    EXPECT_EQ(snap().lcd.lines[0].substr(0, 2), "i ");  // the board agrees: 0x80 put the cursor home
}

// A change made without a time of its own (a power cycle, a click) counts as at the newest record,
// so the records stay in time order and `at` finds it there.
TEST_F(HistoryTest, ARecordStampedBehindTakesTheNewest) {
    using namespace std::chrono_literals;
    boardlink::WritePort(0x80, 3);
    port.advance(500ms);
    boardlink::WritePort(0x01, 0);
    const Time newest(history.at(history.end() - 1).time);
    ASSERT_GT(newest, 500ms);
    const std::uint64_t reset = history.end();
    board.reset(Time{});
    board.setDipSwitch(1, true, Time{});
    ASSERT_EQ(history.end(), reset + 2);
    for (std::uint64_t n = reset; n < history.end(); ++n) EXPECT_EQ(Time(history.at(n).time), newest) << n;
    EXPECT_EQ(history.lastAtOrBefore(newest), reset + 1);
    EXPECT_EQ(history.lastAtOrBefore(newest - 1us), reset - 2);
}

// Full, the history drops its oldest block with the next record, not one later: the oldest kept
// record is always the one recorded there, and a board rebuilds from it.
TEST_F(HistoryTest, DropsTheOldestBlockAsItOverflows) {
    Time t = port.now();
    board::PcPins pins{0x00, 0x0F};
    const auto write = [&](std::uint8_t value) {
        pins.data = static_cast<std::uint8_t>((value & 0xF0) | 0x04);  // PA, /RD high, /WR low
        pins.control = value & 0x0F;
        board.drive(pins, t);
        pins.data |= 0x08;
        board.drive(pins, t);
        t += std::chrono::microseconds(1);
    };
    boardlink::WritePort(0x80, 3);
    const Time first(history.at(0).time);
    // Record n holds n % 251, so a record out of place shows.
    const auto value = [](std::uint64_t n) { return static_cast<std::uint8_t>(n % 251); };
    while (history.end() < History::kCapacity) write(value(history.end()));
    EXPECT_EQ(history.first(), 0u);
    EXPECT_EQ(history.size(), History::kCapacity);
    EXPECT_EQ(Time(history.at(0).time), first);
    write(0x5A);
    EXPECT_EQ(history.first(), History::kBlock);
    EXPECT_EQ(history.size(), History::kMinKept + 1);
    EXPECT_EQ(history.at(History::kBlock).value, value(History::kBlock));
    EXPECT_EQ(history.at(history.end() - 1).value, 0x5A);
    ASSERT_TRUE(history.stateAfter(History::kBlock));
    EXPECT_EQ(history.stateAfter(History::kBlock)->leds, value(History::kBlock));
    EXPECT_FALSE(history.stateAfter(History::kBlock - 1));
}

}  // namespace

// Operations belong to the connection that made them, whoever connected since; `at <ms>` of a
// program takes its own newest operation at or before, never another connection's.
TEST_F(HistoryTest, OperationsAreCreditedToTheirConnection) {
    using namespace std::chrono_literals;
    const Time start = port.now();
    const std::uint16_t led = history.programConnected("led-demo", start);  // led-demo at 0 ms
    boardlink::WritePort(0x80, 3);
    port.advance(100ms);
    const std::uint64_t ledWrite = history.end();
    boardlink::WritePort(0x02, 0);  // led-demo's write at 100 ms
    port.advance(100ms);
    const std::uint16_t bus = history.programConnected("vantix-bus", port.now());  // at 200 ms
    const std::uint64_t busWrite = history.end();
    boardlink::WritePort(0x04, 0);
    port.advance(100ms);
    history.actAs(led);
    const std::uint64_t ledLater = history.end();
    boardlink::WritePort(0x08, 0);  // led-demo again at 300 ms, after vantix-bus connected
    const std::uint16_t again = history.programConnected("led-demo", port.now());
    port.advance(50ms);
    const std::uint64_t secondWrite = history.end();
    boardlink::WritePort(0x10, 0);  // the second led-demo, 50 ms after its connection

    EXPECT_EQ(history.row(ledWrite).program, "led-demo");
    EXPECT_EQ(history.row(busWrite).program, "vantix-bus");
    EXPECT_EQ(history.row(ledLater).program, "led-demo");
    EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(history.row(ledLater).time), 300ms);
    EXPECT_EQ(history.row(secondWrite).program, "led-demo#2");
    EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(history.row(secondWrite).time), 50ms);
    EXPECT_EQ(history.programLabel(again), "led-demo#2");
    EXPECT_EQ(history.programLabel(bus), "vantix-bus");

    const struct {
        const char* program;
        Time sinceConnect;
        std::optional<std::uint64_t> record;
    } cases[] = {
        {"led-demo#1", 299ms, ledWrite},     // the first connection: not vantix-bus's at 200 ms
        {"led-demo#1", 301ms, ledLater},     // its own, though another connected between
        {"led-demo#1", 99ms, ledWrite - 1},  // its mode word at 0 ms
        {"led-demo#3", 0ms, std::nullopt},
        {"led-demo", 60ms, secondWrite},     // the newest connection of that name
        {"led-demo#2", 49ms, std::nullopt},  // before its first operation
        {"", 51ms, secondWrite},             // the newest connection that has operations
        {"vantix-bus", 250ms, busWrite},     // its only one, however late asked
        {"vantix-bus", 1ms, busWrite},       // made as it connected
        {"nobody", 10ms, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(history.lastAtOrBeforeSinceConnect(c.sinceConnect, c.program), c.record)
            << c.program << ' ' << c.sinceConnect.count();
}

// An excerpt, read without the history (and its lock): its rows are the history's, across a board
// copy and whatever the LCD's decoder was doing there, and its board before the first record is
// the history's. Asked for beyond what is kept, it clips.
TEST_F(HistoryTest, AnExcerptReadsAsTheHistory) {
    plug(ModuleKind::Lcd);
    boardlink::WritePort(0x80, 3);
    boardlink::WritePort(0x24, 0);
    boardlink::WritePort(0x20, 0);  // 4-bit interface: the meanings pair nibbles from here
    port.advance(std::chrono::microseconds(100));
    while (history.end() < History::kBlock + 40)
        lcdByte(static_cast<std::uint8_t>('A' + history.end() % 26), true);
    const struct {
        std::uint64_t from, to;
    } cases[] = {
        {History::kBlock - 3, History::kBlock + 5}, {History::kBlock + 1, History::kBlock + 2}, {1, 9}};
    for (const auto& c : cases) {
        board::HistoryExcerpt e = history.excerpt(c.from, c.to);
        ASSERT_EQ(e.first(), c.from);
        ASSERT_EQ(e.end(), c.to + 1);
        for (std::uint64_t n = c.from; n <= c.to; ++n) EXPECT_EQ(e.row(n).text(), history.row(n).text()) << n;
        EXPECT_EQ(e.row(c.from).text(), history.row(c.from).text()) << "asked again, backwards";
        const Time before(history.at(c.from - 1).time);
        EXPECT_EQ(StateText(e.boardBefore()->snapshot(before)), StateText(*history.stateAfter(c.from - 1)))
            << c.from;
    }
    const board::HistoryExcerpt all = history.excerpt(0, UINT64_MAX);
    EXPECT_EQ(all.first(), history.first());
    EXPECT_EQ(all.end(), history.end());
    const board::HistoryExcerpt none = history.excerpt(history.end(), history.end() + 5);
    EXPECT_EQ(none.first(), none.end());
}
