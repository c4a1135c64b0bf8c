#include "common/chips/hd44780.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using board::Hd44780;
using board::Time;
using namespace std::chrono_literals;

// An LCD with D4..D7 wired only, fed one E pulse at a time on a clock the test moves.
class Lcd : public ::testing::Test {
protected:
    Lcd() : lcd([this](Time t, const std::string& text) { reports.push_back({t, text}); }) {}

    // One E pulse with the nibble on D4..D7 and D0..D3 low, at the current time.
    void pulse(bool rs, unsigned nibble) {
        lcd.setRs(rs);
        lcd.setData(static_cast<std::uint8_t>(nibble << 4));
        lcd.setE(true, now);
        lcd.setE(false, now);
    }
    void after(Time wait) { now += wait; }
    // A byte in 4-bit mode, the next one allowed 37 us later.
    void byte(bool rs, unsigned value, Time wait = 40us) {
        pulse(rs, value >> 4);
        pulse(rs, value & 0xF);
        after(wait);
    }
    // The start-up of the datasheet with its waits, then 4-bit, two lines.
    void start() {
        pulse(false, 3), after(4100us);
        pulse(false, 3), after(100us);
        pulse(false, 3), after(40us);
        pulse(false, 2), after(40us);
        byte(false, 0x28);
    }

    struct Report {
        Time t;
        std::string text;
    };
    std::vector<Report> reports;
    Time now = 1ms;
    Hd44780 lcd;
};

TEST_F(Lcd, PowerOnState) {
    EXPECT_TRUE(lcd.eightBit());
    EXPECT_FALSE(lcd.twoLines());
    EXPECT_FALSE(lcd.displayOn());
    EXPECT_FALSE(lcd.cursorOn());
    EXPECT_FALSE(lcd.blinkOn());
    EXPECT_TRUE(lcd.increment());
    EXPECT_EQ(lcd.addressCounter(), 0);
    EXPECT_EQ(lcd.lineCodes(0), std::string(16, ' '));
    EXPECT_EQ(lcd.ddram(0x67), ' ');
}

TEST_F(Lcd, NibblesThreeThreeThreeTwoReachFourBitModeAligned) {
    start();
    EXPECT_FALSE(lcd.eightBit());
    EXPECT_TRUE(lcd.twoLines());  // 0x28 arrived as one byte: high nibble first
    byte(false, 0x0F);
    byte(false, 0x01, 1520us);
    byte(true, 'A');
    byte(true, 'B');
    EXPECT_TRUE(lcd.displayOn());
    EXPECT_TRUE(lcd.cursorOn());
    EXPECT_TRUE(lcd.blinkOn());
    EXPECT_EQ(lcd.lineCodes(0), "AB              ");
    EXPECT_EQ(lcd.cursorLine(), 0);
    EXPECT_EQ(lcd.cursorColumn(), 2);
    EXPECT_TRUE(reports.empty());
}

TEST_F(Lcd, StartUpWaitsAreBusyTimes) {
    pulse(false, 3);
    after(4099us);
    pulse(false, 3);  // too early after the first function set
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].t, now);
    EXPECT_EQ(reports[0].text, "LCD busy: instruction 0x30 dropped, 1 us early");
}

TEST_F(Lcd, ClearAndHomeTakeOnePointFiveTwoMilliseconds) {
    start();
    byte(true, 'X');
    for (unsigned instruction : {0x01u, 0x02u}) {
        reports.clear();
        byte(false, instruction, 1519us);
        byte(true, 'Y');  // 1.519 ms later: still busy
        ASSERT_EQ(reports.size(), 1u) << instruction;
        EXPECT_EQ(reports[0].text, "LCD busy: data 0x59 dropped, 1 us early");
        byte(true, 'Z');
    }
    EXPECT_EQ(lcd.lineCodes(0), "Z               ");  // cleared, then Z written twice at address 0
    EXPECT_EQ(lcd.droppedCount(), 2);
}

// The controller takes RS and the data on the falling edge of E: what the pins held when E rose
// and was changed while E was high does not count.
TEST_F(Lcd, TakesRsAndDataOnTheFallingEdgeOfE) {
    start();
    const auto halfPulse = [this](bool rsAtRise, unsigned atRise, bool rsAtFall, unsigned atFall) {
        lcd.setRs(rsAtRise);
        lcd.setData(static_cast<std::uint8_t>(atRise << 4));
        lcd.setE(true, now);
        lcd.setRs(rsAtFall);
        lcd.setData(static_cast<std::uint8_t>(atFall << 4));
        lcd.setE(false, now);
    };
    // 'A' (0x41) on the falling edges; 0x80 (set DDRAM address 0) while E rose.
    halfPulse(false, 0x8, true, 0x4);
    halfPulse(false, 0x0, true, 0x1);
    after(40us);
    EXPECT_EQ(lcd.lineCodes(0), "A               ");
    EXPECT_EQ(lcd.addressCounter(), 1);
    EXPECT_TRUE(reports.empty());
}

// Clear Display sets the entry mode to increment, whatever it was; Return Home leaves it.
TEST_F(Lcd, ClearDisplaySetsIncrementReturnHomeKeepsTheDirection) {
    start();
    byte(false, 0x04);  // entry mode: decrement
    ASSERT_FALSE(lcd.increment());
    byte(false, 0x02, 1520us);
    EXPECT_FALSE(lcd.increment());
    byte(false, 0x01, 1520us);
    EXPECT_TRUE(lcd.increment());
    byte(true, 'A');
    byte(true, 'B');
    EXPECT_EQ(lcd.lineCodes(0), "AB              ");
    EXPECT_EQ(lcd.addressCounter(), 2);
}

TEST_F(Lcd, ByteDuringBusyIsDroppedAndReported) {
    start();
    byte(true, 'A', 36us);
    byte(true, 'B', 37us);  // 36 us after A: dropped
    byte(true, 'C');
    EXPECT_EQ(lcd.lineCodes(0).substr(0, 3), "AC ");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "LCD busy: data 0x42 dropped, 1 us early");
    // The nibble rhythm is unharmed: the next byte is still taken whole.
    EXPECT_EQ(lcd.addressCounter(), 2);
}

TEST_F(Lcd, AddressCounterWraps) {
    start();
    const struct {
        unsigned set;
        std::uint8_t next;
    } cases[] = {{0x27, 0x40}, {0x67, 0x00}, {0x0F, 0x10}, {0x4F, 0x50}};
    for (const auto& c : cases) {
        byte(false, 0x80 | c.set);
        byte(true, '*');
        EXPECT_EQ(lcd.addressCounter(), c.next) << std::hex << c.set;
    }
    EXPECT_EQ(lcd.ddram(0x27), '*');
    EXPECT_EQ(lcd.ddram(0x67), '*');
    // Decrementing runs the other way.
    byte(false, 0x04);
    byte(false, 0x80);
    byte(true, '<');
    EXPECT_EQ(lcd.addressCounter(), 0x67);
}

TEST_F(Lcd, OneLineModeWrapsAtEighty) {
    pulse(false, 3), after(4100us);
    pulse(false, 3), after(100us);
    pulse(false, 3), after(40us);
    pulse(false, 2), after(40us);
    byte(false, 0x20);  // 4-bit, one line
    byte(false, 0x80 | 0x4F);
    byte(true, '*');
    EXPECT_EQ(lcd.addressCounter(), 0x00);
    EXPECT_EQ(lcd.lineCodes(1), std::string(16, ' '));
}

TEST_F(Lcd, SecondLineAndDisplayShift) {
    start();
    byte(false, 0x0C);
    byte(false, 0xC0);
    for (char ch : std::string("Vesper")) byte(true, static_cast<unsigned char>(ch));
    EXPECT_EQ(lcd.lineCodes(1), "Vesper          ");
    EXPECT_EQ(lcd.cursorLine(), 1);
    EXPECT_EQ(lcd.cursorColumn(), 6);
    byte(false, 0x18);  // display shift left
    EXPECT_EQ(lcd.lineCodes(1), "esper           ");
    EXPECT_EQ(lcd.cursorColumn(), 5);
}

TEST_F(Lcd, BlinkPhasesOfAboutFourHundredMilliseconds) {
    EXPECT_TRUE(Hd44780::blinkPhaseOn(0ms));
    EXPECT_TRUE(Hd44780::blinkPhaseOn(399ms));
    EXPECT_FALSE(Hd44780::blinkPhaseOn(400ms));
    EXPECT_TRUE(Hd44780::blinkPhaseOn(800ms));
}

}  // namespace
