// The board model under time stamps no PC clock gives: floods at one stamp, a stamp far ahead
// followed by ordinary ones, the ends of the range. Memory stays bounded, readings stay finite,
// and ordinary traffic afterwards reads as it should.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "board/model/board.h"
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
        board.reset();
    }
}

TEST_F(Stamps, SegmentsReadAgainOnceTheStampsAreOrdinary) {
    start(ModuleKind::SevenSegment);
    const Time now = port.now();
    WritePort(0, PortB);
    at(now + kYear);
    WritePort(0x7F, PortA);  // "8", a year ahead
    at(now);
    for (int scan = 0; scan < 600; ++scan) {  // "1" on digit 0 for 0.6 s from now
        WritePort(0x06, PortA);
        port.advance(1ms);
    }
    const auto s = snap().segments;
    unsigned lit = 0;
    for (int k = 0; k < 8; ++k) lit |= s[0][k].lit ? 1u << k : 0u;
    EXPECT_EQ(lit, 0x06u);
    EXPECT_FLOAT_EQ(s[0][1].onFraction, 1.0f);
}

TEST_F(Stamps, SpeakerPitchIsFiniteAndComesBack) {
    start(ModuleKind::Speaker);
    for (int k = 0; k < 100; ++k) WritePort(k & 1 ? 0x00 : 0x20, PortA);  // all edges at one stamp
    EXPECT_EQ(snap().speaker.frequencyHz, 0.0);
    const Time now = port.now();
    at(now + kYear);
    WritePort(0x00, PortA), WritePort(0x20, PortA);
    at(now);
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

TEST_F(Stamps, StepperRateIsFiniteAndComesBack) {
    start(ModuleKind::Stepper);
    static constexpr std::uint8_t kWave[4] = {0x01, 0x02, 0x04, 0x08};
    for (int k = 0; k < 40; ++k) WritePort(kWave[k % 4], PortA);  // all moves at one stamp
    EXPECT_EQ(snap().stepper.stepRateHz, 0.0);
    EXPECT_FALSE(snap().stepper.halfSteps);
    const Time now = port.now();
    at(now + kYear);
    WritePort(0x01, PortA);
    at(now);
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

TEST_F(Stamps, AnLcdByteStampedAYearAheadDoesNotKeepItBusy) {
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
    for (const char c : std::string("OK")) {
        port.advance(1ms);
        byte(static_cast<std::uint8_t>(c), true);
    }
    const board::Snapshot s = snap();
    EXPECT_EQ(s.lcd.lines[0].substr(0, 3), "XOK");
    EXPECT_TRUE(s.warnings.empty()) << s.warnings.front().text;
    // At the end of the range the busy time cannot overflow.
    at(Time::max());
    byte('!', true);
    byte('?', true);
    EXPECT_EQ(snap().lcd.lines[0].substr(0, 4), "XOK!");
}

}  // namespace
