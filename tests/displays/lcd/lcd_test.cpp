#include "displays/lcd/lcd.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <cstdio>

#include "boardlink/bus/bus.h"
#include "tests/support/demotest.h"

namespace {

using displays::lcd::TFormLcd;
using Trace = std::vector<std::string>;

std::string WriteA(unsigned value) {
    char line[16];
    std::snprintf(line, sizeof line, "write A 0x%02x", value);
    return line;
}

// The six port-A writes of one byte: each nibble E low, E high, E low.
Trace Byte(std::uint8_t byte, bool isCharacter) {
    const unsigned rs = isCharacter ? 0x01 : 0x00;
    const unsigned high = (byte & 0xF0u) | rs;
    const unsigned low = ((byte << 4) & 0xF0u) | rs;
    return {WriteA(high), WriteA(high | 0x04), WriteA(high), WriteA(low), WriteA(low | 0x04), WriteA(low)};
}

Trace Bytes(std::initializer_list<std::pair<std::uint8_t, bool>> bytes) {
    Trace t;
    for (auto [b, isCharacter] : bytes) {
        const Trace one = Byte(b, isCharacter);
        t.insert(t.end(), one.begin(), one.end());
    }
    return t;
}

constexpr bool I = false;  // instruction
constexpr bool C = true;   // character

// Replays register-level traffic against the HD44780's timing and returns what it would miss.
// Only the time the trace guarantees counts: every write cycle sleeps `delayMs` before and after
// its strobe rises (when port A takes the byte), a bare "sleep N" N ms. The controller starts in
// its 8-bit interface, as after power-on, unless `fourBit` says the reset sequence already ran.
std::vector<std::string> TimingViolations(const Trace& trace, unsigned delayMs, bool fourBit = false) {
    std::vector<std::string> violations;
    long long nowUs = 0, lastFallUs = 0, busyUs = 0;
    unsigned portA = 0, resetNibbles = 0, highNibble = 0;
    bool haveHigh = false;
    for (const std::string& line : trace) {
        unsigned value = 0, ms = 0;
        if (std::sscanf(line.c_str(), "sleep %u", &ms) == 1) {
            nowUs += ms * 1000LL;
            continue;
        }
        if (std::sscanf(line.c_str(), "write A 0x%x", &value) != 1) continue;
        nowUs += delayMs * 1000LL;
        const bool eFalls = (portA & 0x04) && !(value & 0x04);
        portA = value;
        if (eFalls) {
            if (nowUs - lastFallUs < busyUs)
                violations.push_back(line + " at " + std::to_string(nowUs) + " us, busy until " +
                                     std::to_string(lastFallUs + busyUs));
            lastFallUs = nowUs;
            const bool rs = value & 0x01;
            const unsigned nibble = value & 0xF0;
            if (!fourBit) {
                // 8-bit interface: one E pulse is a whole instruction with D0-D3 = 0.
                ++resetNibbles;
                busyUs = resetNibbles == 1 ? 4100 : resetNibbles == 2 ? 100 : 37;
                if ((nibble & 0xE0) == 0x20) fourBit = !(nibble & 0x10);
            } else if (!haveHigh) {
                highNibble = nibble;
                haveHigh = true;
                busyUs = 0;
            } else {
                const unsigned byte = highNibble | (nibble >> 4);
                haveHigh = false;
                busyUs = !rs && (byte == 0x01 || (byte & 0xFE) == 0x02) ? 1520 : 37;
            }
        }
        nowUs += delayMs * 1000LL;
    }
    return violations;
}

// The bare sleeps of a trace, or everything else.
Trace Sleeps(const Trace& trace, bool keep = true) {
    Trace t;
    for (const std::string& line : trace)
        if ((line.rfind("sleep", 0) == 0) == keep) t.push_back(line);
    return t;
}

Trace WithoutSleeps(const Trace& trace) {
    return Sleeps(trace, false);
}

class LcdDemo : public testsupport::DemoTest<TFormLcd> {
protected:
    QLineEdit* line(int n) { return child<QLineEdit>(n == 1 ? "EditLine1" : "EditLine2"); }
    void setDelay(const char* text) { child<boardlink::MaskEdit>("MaskEditDelay")->setShownText(text); }
};

const Trace kInitialization =
    Bytes({{0x33, I}, {0x32, I}, {0x28, I}, {0x08, I}, {0x01, I}, {0x02, I}, {0x0F, I}});

TEST_F(LcdDemo, StartupIsTheModeWordAndTheFortyTwoInitializationWrites) {
    ASSERT_EQ(kInitialization.size(), 42u);
    EXPECT_EQ(Trace(kInitialization.begin(), kInitialization.begin() + 6),
              (Trace{"write A 0x30", "write A 0x34", "write A 0x30", "write A 0x30", "write A 0x34",
                     "write A 0x30"}));
    Trace expected{"write control 0x80"};
    expected.insert(expected.end(), kInitialization.begin(), kInitialization.end());
    EXPECT_EQ(startup, expected) << "no sleep besides the bus's own at the default Delay";
    EXPECT_EQ(boardlink::DelayTime, 10);
    EXPECT_TRUE(TimingViolations(startup, 10).empty());
}

TEST_F(LcdDemo, OkWritesBothLinesFromTheirFirstPosition) {
    line(1)->setText(QStringLiteral("AB"));
    line(2)->clear();
    click("ButtonOk");
    const Trace written = traffic();
    EXPECT_EQ(written, Bytes({{0x80, I}, {0x41, C}, {0x42, C}, {0xC0, I}}));
    ASSERT_EQ(written.size(), 24u);
    EXPECT_EQ(Trace(written.begin() + 6, written.begin() + 12),
              (Trace{"write A 0x41", "write A 0x45", "write A 0x41", "write A 0x11", "write A 0x15",
                     "write A 0x11"}));
}

TEST_F(LcdDemo, DefaultTextsThenAShorterLineOverwritesOnlyItsLength) {
    click("ButtonOk");
    const Trace first = traffic();
    EXPECT_EQ(first.size(), 6u * (1 + 15 + 1 + 14));
    line(1)->setText(QStringLiteral("HELLO"));
    click("ButtonOk");
    const Trace second = traffic();
    const Trace hello = Bytes({{0x80, I}, {'H', C}, {'E', C}, {'L', C}, {'L', C}, {'O', C}, {0xC0, I}});
    ASSERT_EQ(second.size(), hello.size() + 6u * 14);
    EXPECT_EQ(Trace(second.begin(), second.begin() + hello.size()), hello)
        << "nothing cleared, nothing padded";
}

TEST_F(LcdDemo, FieldsHoldSixteenCharacters) {
    line(1)->setFocus();
    line(1)->selectAll();
    QTest::keyClicks(line(1), "0123456789ABCDEFG");
    EXPECT_EQ(line(1)->text(), "0123456789ABCDEF");
    line(2)->clear();
    click("ButtonOk");
    EXPECT_EQ(traffic().size(), 6u * (1 + 16 + 1));
}

TEST_F(LcdDemo, CharactersGoAsTheirSingleByteCode) {
    using Codes = std::vector<std::uint8_t>;
    const std::pair<QString, Codes> cases[] = {
        {QStringLiteral("Az~ "), {0x41, 0x7A, 0x7E, 0x20}},
        {QString::fromUtf8("\xC3\xA9\xC2\xB0"), {0xE9, 0xB0}},       // Latin-1 e-acute, degree sign
        {QString::fromUtf8("\xE2\x82\xAC"), {'?'}},                  // euro sign: no single-byte code
        {QString::fromUtf8("a\xF0\x9F\x98\x80z"), {'a', '?', 'z'}},  // one character outside the BMP
        {QString(), {}},
    };
    for (const auto& [text, codes] : cases)
        EXPECT_EQ(displays::lcd::LcdCharacterCodes(text), codes) << text.toStdString();

    line(1)->setText(QString::fromUtf8("\xE2\x82\xAC"));
    line(2)->clear();
    click("ButtonOk");
    EXPECT_EQ(traffic(), Bytes({{0x80, I}, {'?', C}, {0xC0, I}}));
}

TEST_F(LcdDemo, AtDelayZeroTheControllerStillGetsItsTimes) {
    setDelay("00");
    ASSERT_EQ(boardlink::DelayTime, 0);
    displays::lcd::LcdInitialize();
    const Trace init = traffic();
    EXPECT_EQ(WithoutSleeps(init), kInitialization) << "the traffic itself is unchanged";
    EXPECT_EQ(TimingViolations(init, 0), Trace{});
    // The waits, each right after the falling edge of E that hands over the instruction.
    EXPECT_EQ(Trace(init.begin(), init.begin() + 8),
              (Trace{"write A 0x30", "write A 0x34", "write A 0x30", "sleep 5",  // 4.1 ms after the first 3
                     "write A 0x30", "write A 0x34", "write A 0x30", "sleep 1"}));
    EXPECT_EQ(Sleeps(init), (Trace{"sleep 5", "sleep 1", "sleep 1", "sleep 1",  // reset nibbles 3, 3, 3, 2
                                   "sleep 1", "sleep 1",                        // 0x28, 0x08
                                   "sleep 2", "sleep 2",  // clear display, return home: 1.52 ms
                                   "sleep 1"}));          // 0x0F

    line(1)->setText(QStringLiteral("AB"));
    line(2)->clear();
    click("ButtonOk");
    const Trace ok = traffic();
    EXPECT_EQ(TimingViolations(ok, 0, true), Trace{});
    EXPECT_EQ(WithoutSleeps(ok), Bytes({{0x80, I}, {0x41, C}, {0x42, C}, {0xC0, I}}));
    EXPECT_EQ(ok.size(), 24u + 4u) << "one whole ms after each byte";

    // Without the waits the controller would miss its start-up and most of what follows.
    EXPECT_GE(TimingViolations(WithoutSleeps(init), 0).size(), 7u);
}

TEST_F(LcdDemo, FromDelayOneTheBusAloneGivesTheTimes) {
    setDelay("01");
    displays::lcd::LcdInitialize();
    const Trace init = traffic();
    EXPECT_EQ(init, kInitialization);
    EXPECT_EQ(TimingViolations(init, 1), Trace{});
    click("ButtonOk");
    const Trace ok = traffic();
    EXPECT_EQ(ok, WithoutSleeps(ok));
    EXPECT_EQ(TimingViolations(ok, 1, true), Trace{});
}

// LPT2's PPI gets the mode word ahead of the first cycle there, but its LCD is not initialized:
// OK sends the lines alone, as on LPT1.
TEST_F(LcdDemo, Lpt2SendsTheLinesWithoutInitializingThere) {
    click("RadioButtonLpt2");
    line(1)->setText(QStringLiteral("A"));
    line(2)->clear();
    click("ButtonOk");
    Trace expected{"write control 0x80"};
    const Trace lines = Bytes({{0x80, I}, {0x41, C}, {0xC0, I}});
    expected.insert(expected.end(), lines.begin(), lines.end());
    EXPECT_EQ(traffic(), expected);
    click("ButtonOk");
    EXPECT_EQ(traffic(), lines);
}

}  // namespace
