/*
 * Drives the board's bus through a recording port and checks the exact lines each cycle produces.
 * A write sends a select byte on the data register, then the data's high nibble beside it, then
 * the low nibble through LevelTable onto the control register, then pulses bit 3 of the data
 * register with a sleep of DelayTime after each edge. A read takes the low nibble back from the
 * control register through the same table and the high nibble from the status register. Once the
 * program sets a mode word, a port whose board has not had it gets that mode word's own nine-line
 * cycle ahead of its first cycle. Each test reads back the traffic of its calls with take().
 */
#include "boardlink/bus/bus.h"

#include <gtest/gtest.h>

#include <functional>

#include "boardlink/bus/moduleio.h"
#include "tests/support/recordingport.h"

using boardlink::ControlRegister;
using boardlink::PortA;
using boardlink::PortB;
using boardlink::PortC;
using Trace = std::vector<std::string>;

namespace {

// Gives every test the fixture's recording port under a short name. Tests that install their own
// backend hand this one back through SetPortIo before they end.
class Bus : public ::testing::Test {
protected:
    testsupport::BusFixture bus;
    testsupport::RecordingPort& port = bus.port;
};

// BuildLevelTable must run before the comparison. Looking a value up again returns its index, so
// one table serves both directions: 0xA gives 0x01 on a write, and a control read of 0x01 gives
// 0xA back.
TEST_F(Bus, LevelTableIsItsOwnInverse) {
    boardlink::BuildLevelTable();
    const std::array<std::uint8_t, 16> expected{0x0B, 0x0A, 0x09, 0x08, 0x0F, 0x0E, 0x0D, 0x0C,
                                                0x03, 0x02, 0x01, 0x00, 0x07, 0x06, 0x05, 0x04};
    EXPECT_EQ(boardlink::LevelTable, expected);
    for (unsigned k = 0; k < 16; ++k) EXPECT_EQ(boardlink::LevelTable[boardlink::LevelTable[k]], k);
}

// For 0x5A to port B, select 0x0D goes out first. Then 0x5D puts the high nibble 5 beside it, and
// control gets LevelTable[0xA] = 0x01. The data register is read and rewritten with bit 3 cleared
// (0x55) and then set (0x5D), with a 10 sleep after each. SelectLatch keeps the last select byte.
TEST_F(Bus, WriteCycleTrace) {
    boardlink::WritePort(0x5A, PortB);
    EXPECT_EQ(port.take(), (Trace{
                               "out 0x378 0x0d",
                               "out 0x378 0x5d",
                               "out 0x37a 0x01",
                               "in 0x378 0x5d",
                               "out 0x378 0x55",
                               "sleep 10",
                               "in 0x378 0x55",
                               "out 0x378 0x5d",
                               "sleep 10",
                           }));
    EXPECT_EQ(boardlink::SelectLatch, 0x0D);

    // Port C selects with 0x0E. For 0xFF, nibble F gives 0xFE on data and LevelTable[0xF] = 0x04
    // on control.
    boardlink::WritePort(0xFF, PortC);
    EXPECT_EQ(port.take(), (Trace{
                               "out 0x378 0x0e",
                               "out 0x378 0xfe",
                               "out 0x37a 0x04",
                               "in 0x378 0xfe",
                               "out 0x378 0xf6",
                               "sleep 10",
                               "in 0x378 0xf6",
                               "out 0x378 0xfe",
                               "sleep 10",
                           }));
}

// A mode word uses register 3's select 0x0F and the same nibble split: 0x80 sends LevelTable[0] =
// 0x0B, 0x88 sends 0x03 and 0x89 sends 0x02, all beside high nibble 8.
TEST_F(Bus, ModeWordsGoToTheControlRegister) {
    const struct {
        std::uint8_t mode;
        const char* control;
    } cases[] = {{0x80, "out 0x37a 0x0b"}, {0x88, "out 0x37a 0x03"}, {0x89, "out 0x37a 0x02"}};
    for (const auto& c : cases) {
        boardlink::WriteControl(c.mode);
        EXPECT_EQ(port.take(),
                  (Trace{"out 0x378 0x0f", "out 0x378 0x8f", c.control, "in 0x378 0x8f", "out 0x378 0x87",
                         "sleep 10", "in 0x378 0x87", "out 0x378 0x8f", "sleep 10"}))
            << "mode word " << int(c.mode);
        EXPECT_EQ(boardlink::SelectLatch, 0x0F);
    }
    // The same traffic as a write to register 3.
    boardlink::WriteControl(0x80);
    // Both calls must give identical lines, because the mode-word tests below count a register 3
    // write as a mode word.
    const Trace control = port.take();
    boardlink::WritePort(0x80, ControlRegister);
    EXPECT_EQ(port.take(), control);
}

// The read clears bit 2 of the select byte (0x0E to 0x0A) and writes 0x04 to control before
// reading control and status. Control's low nibble 0xE maps through LevelTable to 0x5, and status
// keeps its high nibble A, so the result is 0xA5. The select byte is restored last.
TEST_F(Bus, ReadCycleTakesLowNibbleFromControlAndHighFromStatus) {
    port.onRead = [](std::uint16_t p) -> std::optional<std::uint8_t> {
        if (p == 0x37A) return 0x0E;
        if (p == 0x379) return 0xA7;
        return std::nullopt;
    };
    std::uint8_t result = 0;
    boardlink::ReadPort(PortC, result);
    EXPECT_EQ(result, 0xA5);
    EXPECT_EQ(port.take(), (Trace{
                               "out 0x378 0x0e",
                               "in 0x378 0x0e",
                               "out 0x378 0x0a",
                               "out 0x37a 0x04",
                               "in 0x37a 0x0e",
                               "in 0x379 0xa7",
                               "out 0x378 0x0e",
                           }));
}

// Control reads back 0x04, and LevelTable[0x4] = 0x0F fills the low nibble. With status all ones
// the high nibble is F, so the result is 0xFF.
TEST_F(Bus, ReadOfReleasedLinesIsAllOnes) {
    port.status = 0xFF;  // control reads back the 0x04 the cycle wrote
    std::uint8_t result = 0;
    boardlink::ReadPort(PortC, result);
    EXPECT_EQ(result, 0xFF);
}

// 300 is 0x12C, and only 0x2C is sent: high nibble 2 beside port A's select 0x0C, and low nibble C
// through the table.
TEST_F(Bus, OnlyTheLowEightBitsReachTheBoard) {
    boardlink::WritePort(300, PortA);
    const Trace trace = port.take();
    EXPECT_EQ(trace[1], "out 0x378 0x2c");
    EXPECT_EQ(trace[2], "out 0x37a 0x07");  // LevelTable[0xC]
}

// Clear Display and Return Home (bit 0 of which the controller ignores) run 1.52 ms, every other
// instruction and every character 37 us; at Delay 0 the bus leaves all of it to a sleep after the
// byte's last E pulse.
TEST_F(Bus, LcdInstructionsWaitTheirExecutionTimeAtDelayZero) {
    // 0x01 to 0x03 wait the long time as commands (0x03 is Return Home with bit 0 set). Sent as
    // characters, the same bytes wait the short time, so command versus data decides. The 1.52 ms
    // shows as sleep 2 and the 37 us as sleep 1.
    const struct {
        std::uint8_t byte;
        bool character;
        const char* sleep;  // after the second nibble
    } cases[] = {
        {0x01, false, "sleep 2"}, {0x02, false, "sleep 2"}, {0x03, false, "sleep 2"},
        {0x04, false, "sleep 1"}, {0x0F, false, "sleep 1"}, {0x80, false, "sleep 1"},
        {0x01, true, "sleep 1"},  {0x02, true, "sleep 1"},  {0x03, true, "sleep 1"},
    };
    // At Delay 0 the two strobe sleeps become sleep 0. The filter below drops them, leaving only
    // the execution wait.
    boardlink::DelayTime = 0;
    for (const auto& c : cases) {
        port.take();
        if (c.character)
            boardlink::modules::LcdWriteData(c.byte);
        else
            boardlink::modules::LcdWriteCommand(c.byte);
        Trace sleeps;
        for (const std::string& line : port.take())
            if (line.rfind("sleep", 0) == 0 && line != "sleep 0") sleeps.push_back(line);
        EXPECT_EQ(sleeps, Trace{c.sleep}) << std::hex << int(c.byte) << (c.character ? " data" : " command");
    }
}

// Delay 0 keeps the nine-line cycle: the two sleeps shrink to zero rather than disappear.
TEST_F(Bus, DelayZeroStillSleepsTwice) {
    boardlink::DelayTime = 0;
    boardlink::WritePort(0x01, PortA);
    const Trace trace = port.take();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "sleep 0"), 2);
    EXPECT_EQ(trace.size(), 9u);
}

// The new PortAddress applies from the very first line of the next cycle. No line other than a
// sleep may still address 0x37x.
TEST_F(Bus, PortChangeMovesTheWholeNextCycle) {
    boardlink::WritePort(0x01, PortA);
    port.take();
    boardlink::PortAddress = boardlink::Lpt2Address;
    boardlink::WritePort(0x01, PortA);
    const Trace trace = port.take();
    ASSERT_EQ(trace.size(), 9u);
    EXPECT_EQ(trace[0], "out 0x278 0x0c");
    for (const std::string& line : trace) {
        if (line.rfind("sleep", 0) != 0) {
            EXPECT_NE(line.find("0x27"), std::string::npos) << line;
        }
    }
}

// The mode word's cycle on LPT2 (0x278) with a Delay of 10, for mode word 0x89.
const Trace kModeWord89OnLpt2 = {"out 0x278 0x0f", "out 0x278 0x8f", "out 0x27a 0x02",
                                 "in 0x278 0x8f",  "out 0x278 0x87", "sleep 10",
                                 "in 0x278 0x87",  "out 0x278 0x8f", "sleep 10"};

// Returns the lines of a trace from index from onward. A start past the end yields an empty trace
// instead of an invalid iterator range.
Trace Tail(const Trace& trace, std::size_t from) {
    return from < trace.size() ? Trace(trace.begin() + static_cast<std::ptrdiff_t>(from), trace.end())
                               : Trace{};
}

TEST_F(Bus, ThePortsFirstCycleBringsTheProgramsModeWord) {
    // Each case: the program starts on LPT1, the user picks LPT2, and the first cycle there is `first`.
    const struct {
        const char* name;
        std::function<void()> first;
        bool modeWordAhead;
    } cases[] = {
        {"a write", [] { boardlink::WritePort(0x01, PortA); }, true},
        {"a read",
         [] {
             std::uint8_t v;
             boardlink::ReadPort(PortC, v);
         },
         true},
        {"a bit set/reset word", [] { boardlink::WriteControl(0x07); }, true},
        {"the program's own mode word", [] { boardlink::WriteControl(0x80); }, false},
        {"a mode word written as register 3", [] { boardlink::WritePort(0x80, ControlRegister); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass sets the program mode word anew, which forgets earlier ports. The mode word is
        // then written on LPT1, so LPT1 counts as having it: 9 lines for it plus 9 for the write
        // make 18.
        boardlink::PortAddress = boardlink::Lpt1Address;
        boardlink::SetProgramModeWord(0x89);
        boardlink::WriteControl(0x89);
        boardlink::WritePort(0x01, PortA);
        EXPECT_EQ(port.take().size(), 18u) << "LPT1 had it at start: nothing added there";

        boardlink::PortAddress = boardlink::Lpt2Address;
        EXPECT_EQ(port.take(), Trace{}) << "picking the port alone sends nothing";
        c.first();
        const Trace first = port.take();
        c.first();
        const Trace again = port.take();
        // Only the first cycle on LPT2 carries the 9-line mode-word cycle in front. A mode word
        // written first takes its place, even 0x80 instead of the program's 0x89, or one sent as a
        // register 3 write. In those cases both runs match.
        if (c.modeWordAhead) {
            ASSERT_EQ(first.size(), kModeWord89OnLpt2.size() + again.size());
            EXPECT_EQ(Trace(first.begin(), first.begin() + 9), kModeWord89OnLpt2);
            EXPECT_EQ(Tail(first, 9), again) << "the cycle itself follows unchanged";
        } else {
            EXPECT_EQ(first, again);
        }

        boardlink::PortAddress = boardlink::Lpt1Address;
        boardlink::WritePort(0x01, PortA);
        EXPECT_EQ(port.take().size(), 9u) << "back on LPT1: nothing added";
    }
}

TEST_F(Bus, ABoardComeAnewGetsTheModeWordAgain) {
    // A backend that tells when another board answers at a port, as the virtual board's does.
    struct SwappedBoards : testsupport::RecordingPort {
        // Reports 7 for every base except LPT2, whose number the test changes between writes.
        std::uint32_t boardGeneration(std::uint16_t base) override {
            ++asked;
            return base == boardlink::Lpt2Address ? lpt2Board : 7;
        }
        std::uint32_t lpt2Board = 0;
        int asked = 0;
    } swapped;
    boardlink::SetPortIo(&swapped);
    boardlink::WritePort(0x01, PortA);
    EXPECT_EQ(swapped.asked, 0) << "a program without a mode word of its own asks nothing";
    swapped.take();
    boardlink::SetProgramModeWord(0x89);
    boardlink::WriteControl(0x89);
    boardlink::PortAddress = boardlink::Lpt2Address;
    boardlink::WritePort(0x01, PortA);
    boardlink::WritePort(0x01, PortA);
    // 9 for the plain write on LPT1 before any mode word, 18 for the first LPT2 write with the
    // mode word ahead, then 9 for the second LPT2 write.
    EXPECT_EQ(swapped.take().size(), 9u + 18u + 9u);
    // A changed number for LPT2 makes the bus send the mode word again ahead of the next cycle.
    swapped.lpt2Board = 1;
    boardlink::WritePort(0x01, PortA);
    const Trace anew = swapped.take();
    ASSERT_EQ(anew.size(), 18u);
    EXPECT_EQ(Trace(anew.begin(), anew.begin() + 9), kModeWord89OnLpt2);
    boardlink::WritePort(0x01, PortA);
    EXPECT_EQ(swapped.take().size(), 9u);
    boardlink::PortAddress = boardlink::Lpt1Address;
    boardlink::WritePort(0x01, PortA);
    EXPECT_EQ(swapped.take().size(), 9u) << "LPT1's board is the one that had it";
    // The local backend is destroyed when the test ends, so the fixture's port goes back in.
    boardlink::SetPortIo(&port);
}

TEST_F(Bus, WithoutAProgramModeWordNothingIsAdded) {
    // vantix-bus and the students' library send their own mode words, or none.
    boardlink::PortAddress = boardlink::Lpt2Address;
    boardlink::WritePort(0x01, PortA);
    EXPECT_EQ(port.take().size(), 9u);
    // A new run forgets which ports had the mode word, and unsetting it stops adding it.
    boardlink::SetProgramModeWord(0x89);
    // No port has seen WriteControl here, yet the first LPT2 write after SetProgramModeWord still
    // gets the mode word ahead of it.
    boardlink::WritePort(0x01, PortA);
    EXPECT_EQ(port.take().size(), 18u);
    boardlink::SetProgramModeWord(0x89);
    boardlink::WritePort(0x01, PortA);
    EXPECT_EQ(port.take().size(), 18u);
    // Clearing the program mode word stops the prefix even on a port never written before.
    boardlink::SetProgramModeWord(std::nullopt);
    boardlink::PortAddress = boardlink::Lpt1Address;
    boardlink::WritePort(0x01, PortA);
    EXPECT_EQ(port.take().size(), 9u);
}

TEST_F(Bus, StrobeStepsKeepTheOtherDataBits) {
    // A port whose data register reads back with extra bits set: the strobe steps only touch bit 3.
    struct OddPort : testsupport::RecordingPort {
        // Only data-register addresses (low two bits zero) read back with 0x30 added. Status and
        // control reads pass through unchanged.
        std::uint8_t in(std::uint16_t p) override {
            const std::uint8_t v = RecordingPort::in(p);
            return (p & 3) == 0 ? static_cast<std::uint8_t>(v | 0x30) : v;
        }
    } odd;
    boardlink::SetPortIo(&odd);
    boardlink::WritePort(0x00, PortA);
    const Trace trace = odd.take();
    EXPECT_EQ(trace[4], "out 0x378 0x34");  // 0x0C read as 0x3C, bit 3 cleared
    EXPECT_EQ(trace[7], "out 0x378 0x3c");  // 0x04 read as 0x34, bit 3 set
    // The local port is destroyed with the test, so the fixture's port is restored.
    boardlink::SetPortIo(&port);
}

}  // namespace
