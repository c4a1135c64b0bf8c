/*
 * Checks the two-channel ADC0832 form against a simulated converter. FakeAdc0832 is a state
 * machine that steps on CS, CLK and DI edges and drives DO the way the comment above it describes.
 * AdcBoard connects that fake to the fixture's port. Writes to port C drive the fake's pins, and
 * reads of port C return DO on bit 4, with the output latch in the low nibble. The tests compare
 * the exact port C traffic of one tick, the decimal values in EditCh0 and EditCh1, and ReadAdcCh0
 * against a scripted sequence of samples. They also cover Start and Stop, and the delay field.
 */
#include "inputs/adc0832/adc0832.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <algorithm>
#include <array>
#include <deque>

#include "boardlink/bus/bus.h"
#include "tests/support/demotest.h"

namespace {

using inputs::adc0832::TFormAdc0832;
using Trace = std::vector<std::string>;

// The converter as its datasheet describes it, edge by edge:
//   CS falling starts, CS rising ends (DO released, read 1 through the pull-up);
//   rising CLK takes DI: start bit (leading 0s ignored), SGL/DIF, ODD/SIGN;
//   the next falling CLK samples and puts the null bit 0 on DO;
//   the next eight falling edges put D7 .. D0 on DO, then D1 .. D7 follow, then DO stays 0.
class FakeAdc0832 {
public:
    // input[0] is channel 0 and input[1] is channel 1. In differential mode, odd_ picks which of
    // the two is the positive input.
    std::array<std::uint8_t, 2> input{};  // what each channel converts to

    // Only a change from high to low arms start-bit detection. CS high at any point returns to
    // Deselected and floats DO, so a conversion cut short by CS is lost.
    void setCs(bool level) {
        if (cs_ && !level) state_ = State::AwaitStart;
        if (level) state_ = State::Deselected;
        cs_ = level;
    }
    void setDi(bool level) { di_ = level; }
    // Edges are found by comparing with the previous level, so writing the same CLK level twice
    // causes no edge.
    void setClk(bool level) {
        const bool rising = !clk_ && level;
        const bool falling = clk_ && !level;
        clk_ = level;
        if (rising) risingEdge();
        if (falling) fallingEdge();
    }
    // DO is driven only from the null bit onwards. Before that, and while deselected, it reads 1
    // through the pull-up.
    bool dout() const {
        switch (state_) {
            case State::MsbFirst:
            case State::LsbFirst:
            case State::Done:
                return out_;
            default:
                return true;  // high impedance
        }
    }

private:
    enum class State { Deselected, AwaitStart, AwaitSgl, AwaitOdd, AwaitSample, MsbFirst, LsbFirst, Done };

    // In AwaitStart, rising edges with DI at 0 are skipped, and the first 1 is the start bit. The
    // next two rising edges take SGL and ODD. In the channel 0 trace, 0x05, 0x05 and then 0x04
    // give start = 1, SGL = 1 and ODD = 0.
    void risingEdge() {
        switch (state_) {
            case State::AwaitStart:
                if (di_) state_ = State::AwaitSgl;
                break;
            case State::AwaitSgl:
                sgl_ = di_;
                state_ = State::AwaitOdd;
                break;
            case State::AwaitOdd:
                odd_ = di_;
                state_ = State::AwaitSample;
                break;
            default:
                break;
        }
    }
    void fallingEdge() {
        switch (state_) {
            // Single-ended mode converts input[odd]. Differential mode converts plus minus minus,
            // clamped at 0. For example, inputs {48, 80} with ODD = 0 give max(0, 48 − 80) = 0.
            case State::AwaitSample: {
                const int plus = input[odd_ ? 1 : 0];
                const int minus = input[odd_ ? 0 : 1];
                sample_ = static_cast<std::uint8_t>(sgl_ ? plus : std::max(0, plus - minus));
                out_ = false;  // the null bit
                bit_ = 7;
                state_ = State::MsbFirst;
                break;
            }
            case State::MsbFirst:
                out_ = (sample_ >> bit_) & 1;
                // The post-decrement tests bit_ after D0 is already on DO. The next falling edge
                // then sends D1, so D0 is not repeated.
                if (bit_-- == 0) {
                    bit_ = 1;  // D0 is shared with the repeat
                    state_ = State::LsbFirst;
                }
                break;
            case State::LsbFirst:
                out_ = (sample_ >> bit_) & 1;
                // After D7 is sent again, every later falling edge holds DO at 0.
                if (++bit_ > 7) state_ = State::Done;
                break;
            case State::Done:
                out_ = false;
                break;
            default:
                break;
        }
    }

    // Because cs_ starts high, the form's first CS-low write counts as a falling edge.
    bool cs_ = true;    // chip select, active low
    bool clk_ = false;  // last clock level
    bool di_ = false;
    bool sgl_ = true;  // single-ended (1) or differential (0)
    bool odd_ = false;
    bool out_ = true;  // level on DO while driven
    int bit_ = 0;      // data bit due on the next falling edge
    std::uint8_t sample_ = 0;
    State state_ = State::Deselected;
};

// Port C of the board with the converter on it: CS bit 3, CLK bit 2, DI bit 0, DO bit 4.
class AdcBoard {
public:
    // onWrite applies DI and CS before CLK, so a single write that changes DI and raises CLK is
    // sampled with the new DI level.
    explicit AdcBoard(testsupport::PpiPort& port) {
        port.onWrite = [this](unsigned reg, std::uint8_t value) {
            if (reg != boardlink::PortC) return;
            latch = value;
            adc.setDi(value & 0x01);
            adc.setCs(value & 0x08);
            adc.setClk(value & 0x04);
        };
        // For example, a latch of 0x01 with DO high reads 0x01 | 0xE0 | 0x10 = 0xF1, as in the
        // channel 1 trace. Other registers read 0xFF.
        port.onRegisterRead = [this](unsigned reg) -> std::uint8_t {
            if (reg != boardlink::PortC) return 0xFF;
            // Bits 5-7 are not connected and read 1.
            return static_cast<std::uint8_t>((latch & 0x0F) | 0xE0 | (adc.dout() ? 0x10 : 0x00));
        };
    }
    FakeAdc0832 adc;
    // Holds the last value written to port C. The Stop test reads it to see how the pins were
    // left.
    std::uint8_t latch = 0;  // port C outputs
};

class Adc0832Demo : public testsupport::DemoTest<TFormAdc0832> {
protected:
    std::string box(const char* name) const { return child<QLineEdit>(name)->text().toStdString(); }

    // board is built with the fixture, and the start-up write C 0xff already reaches it, leaving
    // the latch at 0xFF with CS high.
    AdcBoard board{port};
};

TEST_F(Adc0832Demo, StartsStoppedWithTheConverterDeselected) {
    // The second write raises CS, so the converter starts deselected.
    EXPECT_EQ(startup, (Trace{"write control 0x88", "write C 0xff"}));
    EXPECT_EQ(boardlink::DelayTime, 1);
    EXPECT_EQ(box("EditCh0"), "0");
    EXPECT_EQ(box("EditCh1"), "0");
    EXPECT_EQ(form->Timer1()->interval(), 100);
}

// 0xA5 shows as 165 and 0x5A as 90. Channel 1 differs from channel 0 only in its third DI bit: ODD
// = 1 selects input[1]. After sampling, the fake ignores DI, so it stays high in channel 1. CS
// goes high after each channel: 0x08, then 0x09.
TEST_F(Adc0832Demo, TickConvertsChannelZeroThenChannelOne) {
    board.adc.input = {0xA5, 0x5A};
    form->Timer1Timer();
    // Samples after pulses 1 to 8 are D7 .. D0; pulse 9 brings D1 again.
    const Trace channel0 = {
        "write C 0x00", "write C 0x01", "write C 0x05", "write C 0x01", "write C 0x01",  //
        "write C 0x05", "write C 0x01", "write C 0x00", "write C 0x04", "write C 0x00",  //
        "write C 0x04", "write C 0x00", "read C 0xf0",                                   // D7 = 1
        "write C 0x04", "write C 0x00", "read C 0xe0",                                   // D6 = 0
        "write C 0x04", "write C 0x00", "read C 0xf0",                                   // D5 = 1
        "write C 0x04", "write C 0x00", "read C 0xe0",                                   // D4 = 0
        "write C 0x04", "write C 0x00", "read C 0xe0",                                   // D3 = 0
        "write C 0x04", "write C 0x00", "read C 0xf0",                                   // D2 = 1
        "write C 0x04", "write C 0x00", "read C 0xe0",                                   // D1 = 0
        "write C 0x04", "write C 0x00", "read C 0xf0",                                   // D0 = 1
        "write C 0x04", "write C 0x00", "read C 0xe0",                                   // D1 again
        "write C 0x08", "sleep 1",
    };
    const Trace channel1 = {
        "write C 0x00", "write C 0x01", "write C 0x05", "write C 0x01", "write C 0x01",  //
        "write C 0x05", "write C 0x01", "write C 0x01", "write C 0x05", "write C 0x01",  //
        "write C 0x05", "write C 0x01", "read C 0xe1",                                   // D7 = 0
        "write C 0x05", "write C 0x01", "read C 0xf1",                                   // D6 = 1
        "write C 0x05", "write C 0x01", "read C 0xe1",                                   // D5 = 0
        "write C 0x05", "write C 0x01", "read C 0xf1",                                   // D4 = 1
        "write C 0x05", "write C 0x01", "read C 0xf1",                                   // D3 = 1
        "write C 0x05", "write C 0x01", "read C 0xe1",                                   // D2 = 0
        "write C 0x05", "write C 0x01", "read C 0xf1",                                   // D1 = 1
        "write C 0x05", "write C 0x01", "read C 0xe1",                                   // D0 = 0
        "write C 0x05", "write C 0x01", "read C 0xf1",                                   // D1 again
        "write C 0x09",
    };
    Trace expected = channel0;
    expected.insert(expected.end(), channel1.begin(), channel1.end());
    EXPECT_EQ(traffic(), expected);
    EXPECT_EQ(box("EditCh0"), "165");
    EXPECT_EQ(box("EditCh1"), "90");
}

TEST_F(Adc0832Demo, ConverterValuesShowInDecimal) {
    const struct {
        std::uint8_t value;
        const char* shown;
    } cases[] = {{0x00, "0"}, {0x01, "1"}, {0x80, "128"}, {0xA5, "165"}, {0xFF, "255"}};
    const std::size_t n = std::size(cases);
    for (std::size_t i = 0; i < n; ++i) {
        // Each value is paired with the case from the other end of the table, so the two channels
        // carry different values in one tick, for example 0x00 on channel 0 with 0xFF on channel
        // 1.
        const auto& other = cases[n - 1 - i];
        board.adc.input = {cases[i].value, other.value};
        form->Timer1Timer();
        EXPECT_EQ(box("EditCh0"), cases[i].shown) << "channel 0 at " << int(cases[i].value);
        EXPECT_EQ(box("EditCh1"), other.shown) << "channel 1 at " << int(other.value);
    }
}

TEST_F(Adc0832Demo, ResultIsTheSamplesOfPulsesOneToEight) {
    const struct {
        std::array<int, 9> samples;  // DO after pulses 1 to 9
        int result;
    } cases[] = {
        {{1, 0, 0, 0, 0, 0, 0, 0, 0}, 128}, {{0, 0, 0, 0, 0, 0, 0, 1, 0}, 1},
        {{0, 0, 0, 0, 0, 0, 0, 0, 1}, 0},   {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 255},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},   {{1, 0, 1, 0, 0, 1, 0, 1, 0}, 165},
    };
    for (const auto& c : cases) {
        std::deque<int> script(c.samples.begin(), c.samples.end());
        // Replaces the board's read hook for the rest of this test. Each read takes the next
        // scripted DO level, and reads after the script runs out return 1.
        port.onRegisterRead = [&script](unsigned) -> std::uint8_t {
            const int level = script.empty() ? 1 : script.front();
            if (!script.empty()) script.pop_front();
            return level ? 0xF0 : 0xE0;
        };
        // The result is the first eight samples, most significant bit first. The ninth sample is
        // read but dropped. For example, 1,0,1,0,0,1,0,1 gives 0xA5 = 165, and a 1 only in the
        // ninth place gives 0.
        EXPECT_EQ(inputs::adc0832::ReadAdcCh0(), c.result);
        EXPECT_TRUE(script.empty()) << "nine reads";
    }
}

TEST_F(Adc0832Demo, StopLeavesTheConverterDeselected) {
    board.adc.input = {0x12, 0x34};
    click("ButtonStart");
    click("ButtonStop");
    EXPECT_FALSE(form->Timer1()->isActive());
    EXPECT_EQ(board.latch, 0xFF) << "stopped before any tick";

    click("ButtonStart");
    click("ButtonStart");
    EXPECT_TRUE(form->Timer1()->isActive());
    form->Timer1Timer();
    click("ButtonStop");
    EXPECT_FALSE(form->Timer1()->isActive());
    // Stop writes nothing, so the latch keeps the tick's last write, 0x09, with CS high. 0x12
    // shows as 18 and 0x34 as 52.
    EXPECT_EQ(board.latch, 0x09);
    EXPECT_EQ(box("EditCh0"), "18");
    EXPECT_EQ(box("EditCh1"), "52");

    board.adc.input = {200, 100};
    click("ButtonStart");
    form->Timer1Timer();
    EXPECT_EQ(box("EditCh0"), "200");
    EXPECT_EQ(box("EditCh1"), "100");
}

TEST_F(Adc0832Demo, DelayTakesEffectAtTheNextTick) {
    form->DelayField()->setShownText("04");
    // The field sets DelayTime at once, with no port traffic. The new value shows up only in the
    // sleeps of the next tick.
    EXPECT_EQ(boardlink::DelayTime, 4);
    EXPECT_TRUE(traffic().empty());
    form->Timer1Timer();
    EXPECT_EQ(std::count(port.lines.begin(), port.lines.end(), "sleep 4"), 2 * 58);
}

}  // namespace
