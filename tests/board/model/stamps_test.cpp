// The board model under time stamps no PC clock gives: floods at one stamp, stamps that step back,
// a stamp far ahead followed by ordinary ones, the ends of the range. Board time never goes back:
// a stamp behind the latest counts as the latest, so a stamp far ahead holds the board's time
// there until the stamps pass it (the board's server lets no stamp lead its clock by more than
// 50 ms). Memory stays bounded, readings stay finite, and traffic once the stamps move on again
// reads as it should.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "board/model/board.h"
#include "board/model/history.h"
#include "boardlink/bus/bus.h"
#include "boardlink/ports/inprocessport.h"
#include "tests/board/model/boardfixture.h"
#include "tests/support/heldbytes.h"

namespace {

using board::ModuleKind;
using board::Time;
using boardlink::PortA;
using boardlink::PortB;
using boardlink::WriteControl;
using boardlink::WritePort;
using namespace std::chrono_literals;

constexpr Time kYear = std::chrono::hours(24 * 365);

// A board whose port gives every access the same stamp: time moves only when a test moves it.
class Stamps : public boardtest::BoardTest {
protected:
    Stamps() : BoardTest(Time{}) {}

    void start(ModuleKind kind) {
        port.advance(1s);
        board.select(kind, port.now());
        WriteControl(0x80);
    }
    void at(Time t) { port.jumpTo(t); }
};

// The k-th write of a module's busiest traffic.
struct Traffic {
    const char* name;
    ModuleKind module;
    std::function<void(unsigned k)> write;
};

const Traffic kTraffic[] = {
    {"segments", ModuleKind::SevenSegment,
     [](unsigned k) {
         WritePort(k & 3, PortB);
         WritePort(k & 1 ? 0x5B : 0x06, PortA);
     }},
    {"dot matrix", ModuleKind::DotMatrix,
     [](unsigned k) { WritePort(static_cast<std::uint8_t>(k * 37), PortA); }},
    {"speaker", ModuleKind::Speaker, [](unsigned k) { WritePort(k & 1 ? 0x20 : 0x00, PortA); }},
    {"stepper", ModuleKind::Stepper,
     [](unsigned k) {
         static constexpr std::uint8_t kHalf[8] = {0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09};
         WritePort(kHalf[k % 8], PortA);
     }},
    {"lcd", ModuleKind::Lcd,
     [](unsigned k) { WritePort(static_cast<std::uint8_t>(k & 1 ? 0x14 : 0x10), PortA); }},
};

TEST_F(Stamps, AFloodHoldsNoMoreMemoryWhateverItsStamps) {
    constexpr unsigned kWrites = 200000;
    // A bound far below what one record per change would hold (some megabytes per flood).
    constexpr long long kBound = 512 * 1024;
    for (const Traffic& traffic : kTraffic) {
        start(traffic.module);
        traffic.write(0);
        (void)snap();
        const long long before = testsupport::HeldBytes();
        // All at one stamp.
        for (unsigned k = 0; k < kWrites; ++k) traffic.write(k);
        EXPECT_LT(testsupport::HeldBytes() - before, kBound) << traffic.name << ", one stamp";
        // One write a year ahead, then ordinary traffic a microsecond apart.
        const Time now = port.now();
        at(now + kYear);
        traffic.write(1);
        at(now);
        for (unsigned k = 0; k < kWrites; ++k) {
            port.advance(1us);
            traffic.write(k);
        }
        const board::Snapshot s = snap();
        EXPECT_LT(testsupport::HeldBytes() - before, kBound) << traffic.name << ", a year ahead";
        EXPECT_TRUE(std::isfinite(s.speaker.frequencyHz)) << traffic.name;
        EXPECT_TRUE(std::isfinite(s.stepper.stepRateHz)) << traffic.name;
        board.reset(port.now());
    }
}

TEST_F(Stamps, SegmentsReadAgainOnceTheStampsMoveOn) {
    start(ModuleKind::SevenSegment);
    const Time now = port.now();
    WritePort(0, PortB);
    at(now + kYear);
    WritePort(0x7F, PortA);  // "8", a year ahead
    at(now);
    WritePort(0x06, PortA);  // behind it: at the same time as the "8"
    at(now + kYear);
    for (int scan = 0; scan < 600; ++scan) {  // "1" on digit 0 for 0.6 s from then
        WritePort(0x06, PortA);
        port.advance(1ms);
    }
    const auto s = snap().segments;
    unsigned lit = 0;
    for (int k = 0; k < 8; ++k) lit |= s[0][k].lit ? 1u << k : 0u;
    EXPECT_EQ(lit, 0x06u);
    EXPECT_FLOAT_EQ(s[0][1].onFraction, 1.0f);
}

TEST_F(Stamps, SpeakerPitchIsFiniteAndComesBackOnceTheStampsMoveOn) {
    start(ModuleKind::Speaker);
    for (int k = 0; k < 100; ++k) WritePort(k & 1 ? 0x00 : 0x20, PortA);  // all edges at one stamp
    EXPECT_EQ(snap().speaker.frequencyHz, 0.0);
    const Time now = port.now();
    at(now + kYear);
    WritePort(0x00, PortA), WritePort(0x20, PortA);
    const double yearLong = snap().speaker.frequencyHz;  // one period of a year
    EXPECT_NEAR(yearLong, 1.0 / std::chrono::duration<double>(kYear).count(), 1e-12);
    at(now);
    for (int k = 0; k < 100; ++k) WritePort(k & 1 ? 0x20 : 0x00, PortA);  // behind: no time between edges
    EXPECT_EQ(snap().speaker.frequencyHz, yearLong);
    at(now + kYear);
    for (int k = 0; k < 400; ++k) {  // 1 kHz
        port.advance(500us);
        WritePort(k & 1 ? 0x20 : 0x00, PortA);
    }
    EXPECT_DOUBLE_EQ(snap().speaker.frequencyHz, 1000.0);
    // At the ends of the range.
    for (const Time t : {Time::min(), Time::max(), Time::min(), Time::max()}) {
        at(t);
        WritePort(0x00, PortA), WritePort(0x20, PortA);
        EXPECT_TRUE(std::isfinite(snap().speaker.frequencyHz));
    }
}

TEST_F(Stamps, StepperRateIsFiniteAndComesBackOnceTheStampsMoveOn) {
    start(ModuleKind::Stepper);
    static constexpr std::uint8_t kWave[4] = {0x01, 0x02, 0x04, 0x08};
    for (int k = 0; k < 40; ++k) WritePort(kWave[k % 4], PortA);  // all moves at one stamp
    EXPECT_EQ(snap().stepper.stepRateHz, 0.0);
    EXPECT_FALSE(snap().stepper.halfSteps);
    const Time now = port.now();
    at(now + kYear);
    WritePort(0x01, PortA);
    at(now);
    for (int k = 0; k < 40; ++k) WritePort(kWave[k % 4], PortA);  // behind: all at the year's stamp
    EXPECT_EQ(board.snapshot(now + kYear).stepper.stepRateHz, 0.0);
    at(now + kYear);
    static constexpr std::uint8_t kHalf[8] = {0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09};
    for (int k = 0; k < 300; ++k) {  // 100 half steps a second for three seconds
        port.advance(10ms);
        WritePort(kHalf[k % 8], PortA);
    }
    EXPECT_DOUBLE_EQ(snap().stepper.stepRateHz, 100.0);
    EXPECT_TRUE(snap().stepper.halfSteps);
    // Steps at the ends of the range, and snapshots there.
    for (const Time t : {Time::max(), Time::min(), Time::max()}) {
        at(t);
        for (int k = 0; k < 8; ++k) WritePort(kWave[k % 4], PortA);
        EXPECT_TRUE(std::isfinite(snap().stepper.stepRateHz));
        EXPECT_TRUE(std::isfinite(board.snapshot(Time::min()).stepper.stepRateHz));
        EXPECT_TRUE(std::isfinite(board.snapshot(Time::max()).stepper.stepRateHz));
    }
}

TEST_F(Stamps, AnLcdByteStampedAYearAheadKeepsItBusyOnlyUntilTheStampsPassIt) {
    start(ModuleKind::Lcd);
    const auto byte = [](std::uint8_t value, bool data) {
        const std::uint8_t rs = data ? 0x01 : 0x00;
        for (const std::uint8_t nibble :
             {static_cast<std::uint8_t>(value & 0xF0), static_cast<std::uint8_t>(value << 4)}) {
            WritePort(nibble | rs | 0x04, PortA);
            WritePort(nibble | rs, PortA);
        }
    };
    // The start-up sequence into 4-bit mode, two lines, display on.
    for (const std::uint8_t nibble : {0x30, 0x30, 0x30, 0x20}) {
        port.advance(5ms);
        WritePort(nibble | 0x04, PortA);
        WritePort(nibble, PortA);
    }
    for (const std::uint8_t instruction : {0x28, 0x0C, 0x01}) {
        port.advance(5ms);
        byte(instruction, false);
    }
    const Time now = port.now();
    at(now + kYear);
    byte('X', true);  // a year ahead
    at(now);
    byte('-', true);  // behind it: at the year's stamp, while the 'X' still runs
    board::Snapshot s = snap();
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_NE(s.warnings[0].text.find("LCD busy: data 0x2d dropped, 37 us early"), std::string::npos)
        << s.warnings[0].text;
    at(now + kYear);
    for (const char c : std::string("OK")) {
        port.advance(1ms);
        byte(static_cast<std::uint8_t>(c), true);
    }
    s = snap();
    EXPECT_EQ(s.lcd.lines[0].substr(0, 3), "XOK");
    EXPECT_EQ(s.warnings.size(), 1u);
    // At the end of the range the busy time cannot overflow.
    at(Time::max());
    byte('!', true);
    byte('?', true);
    EXPECT_EQ(snap().lcd.lines[0].substr(0, 4), "XOK!");
}

// The cable to two boards: one is given the stamps as they come, the other the latest so far.
class TwinBoards : public board::CableEnd {
public:
    void drive(const board::PcPins& pins, Time t) override {
        given.drive(pins, t);
        held.drive(pins, hold(t));
    }
    board::BoardPins sense(Time t) override {
        const board::BoardPins pins = given.sense(t);
        EXPECT_EQ(held.sense(hold(t)).control, pins.control);
        return pins;
    }
    Time hold(Time t) { return latest = std::max(latest, t); }

    board::Board given, held;
    board::History givenHistory{given, "LPT1", Time{}}, heldHistory{held, "LPT1", Time{}};
    Time latest{};
};

// Board time starts when the board does: what a program stamped before (writes held while the
// board came up) counts as at the start, in the board and in its history.
TEST(BoardTime, StartsWhenTheBoardStarts) {
    const Time started = 5s;
    board::Board b(started);
    board::History history(b, "LPT1", started);
    b.setDipSwitch(0, true, 1ms);
    b.reset(2s);
    EXPECT_EQ(b.latest(), started);
    ASSERT_EQ(history.end(), 2u);
    for (std::uint64_t n = 0; n < history.end(); ++n) {
        EXPECT_EQ(Time(history.at(n).time), started) << n;
        EXPECT_EQ(history.row(n).time, Time{}) << n;
    }
}

// Stamps that step back by a little (another connection's), stand still, or jump a year ahead and
// come back: the board given them ends as the board given the latest stamp so far instead, in
// every module's readings and in every row of its history, times included.
TEST(BoardTime, AStampBehindCountsAsTheLatest) {
    for (const Traffic& traffic : kTraffic) {
        SCOPED_TRACE(traffic.name);
        TwinBoards twin;
        boardlink::InProcessPort port(Time{});
        port.attach(boardlink::Lpt1Address, &twin);
        boardlink::SetPortIo(&port);
        boardlink::PortAddress = boardlink::Lpt1Address;
        boardlink::DelayTime = 0;
        boardlink::BuildLevelTable();
        port.advance(1s);
        for (board::Board* b : {&twin.given, &twin.held}) b->select(traffic.module, port.now());
        WriteControl(0x80);
        for (unsigned k = 0; k < 3000; ++k) {
            if (k % 7 == 3)
                port.jumpTo(port.now() - 30us);  // a little behind
            else if (k % 500 < 50) {
            }  // standing
            else
                port.advance(k % 3 == 0 ? 700us : 90us);
            if (k == 1700) port.jumpTo(port.now() + kYear);  // far ahead,
            if (k == 1701) port.jumpTo(port.now() - kYear);  // and back
            traffic.write(k);
            // An input stamped behind: a click the window makes with an older clock reading.
            if (k % 250 == 0) {
                twin.given.setDipSwitch(k % 4, k % 500 == 0, port.now() - 5ms);
                twin.held.setDipSwitch(k % 4, k % 500 == 0, twin.hold(port.now() - 5ms));
            }
        }
        boardlink::SetPortIo(nullptr);

        const Time end = twin.latest + 20ms;
        const board::Snapshot a = twin.given.snapshot(end), b = twin.held.snapshot(end);
        EXPECT_EQ(a.leds, b.leds);
        for (int d = 0; d < 4; ++d)
            for (int k = 0; k < 8; ++k) {
                EXPECT_EQ(a.segments[d][k].lit, b.segments[d][k].lit);
                EXPECT_FLOAT_EQ(a.segments[d][k].onFraction, b.segments[d][k].onFraction);
            }
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 16; ++col) {
                EXPECT_EQ(a.dots[row][col].lit, b.dots[row][col].lit);
                EXPECT_FLOAT_EQ(a.dots[row][col].onFraction, b.dots[row][col].onFraction);
            }
        EXPECT_EQ(a.lcd.lines, b.lcd.lines);
        EXPECT_EQ(a.stepper.position, b.stepper.position);
        EXPECT_DOUBLE_EQ(a.stepper.stepRateHz, b.stepper.stepRateHz);
        EXPECT_DOUBLE_EQ(a.speaker.frequencyHz, b.speaker.frequencyHz);
        EXPECT_EQ(a.dipSwitches, b.dipSwitches);
        ASSERT_EQ(a.warningTotal, b.warningTotal);
        for (std::size_t k = 0; k < a.warnings.size(); ++k) {
            EXPECT_EQ(a.warnings[k].time, b.warnings[k].time);
            EXPECT_EQ(a.warnings[k].text, b.warnings[k].text);
        }
        ASSERT_EQ(twin.givenHistory.end(), twin.heldHistory.end());
        Time before = Time::min();
        for (std::uint64_t n = twin.givenHistory.first(); n < twin.givenHistory.end(); ++n) {
            ASSERT_EQ(twin.givenHistory.row(n).text(), twin.heldHistory.row(n).text()) << n;
            const Time t(twin.givenHistory.at(n).time);
            ASSERT_GE(t, before) << n;
            before = t;
        }
        EXPECT_EQ(twin.given.latest(), twin.latest);
    }
}

}  // namespace
