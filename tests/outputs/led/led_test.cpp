/*
 * Checks the LED window. Button1 packs the eight check boxes into one byte, with LedByte putting
 * box k at bit k, and sends it in one whole write cycle. The high nibble goes to the data
 * register, and the low nibble goes through a level table to the control register. The window
 * writes its mode word once when it opens, and ticking boxes writes nothing.
 */
#include "outputs/led/led.h"

#include <gtest/gtest.h>

#include <QCheckBox>

#include "boardlink/bus/bus.h"
#include "tests/support/demotest.h"

namespace {

using outputs::led::TFormLed;
using Trace = std::vector<std::string>;

class LedDemo : public testsupport::DemoTest<TFormLed> {};

// The mode word as the port sees it: one whole write cycle at the Delay the window opens with.
TEST_F(LedDemo, StartupIsOneWriteCycleAtDelayTen) {
    // startupAccesses holds the raw accesses made while the window opened.
    EXPECT_EQ(startupAccesses,
              (Trace{"out 0x378 0x0f", "out 0x378 0x8f", "out 0x37a 0x0b", "in 0x378 0x8f", "out 0x378 0x87",
                     "sleep 10", "in 0x378 0x87", "out 0x378 0x8f", "sleep 10"}));
    EXPECT_EQ(boardlink::DelayTime, 10);
}

TEST_F(LedDemo, LedZeroAndThreeWriteNine) {
    click("CheckBoxLed0");
    click("CheckBoxLed3");
    EXPECT_TRUE(port.lines.empty()) << "ticking alone writes nothing";
    click("Button1");
    EXPECT_EQ(port.take(),
              (Trace{"out 0x378 0x0c", "out 0x378 0x0c", "out 0x37a 0x02", "in 0x378 0x0c", "out 0x378 0x04",
                     "sleep 10", "in 0x378 0x04", "out 0x378 0x0c", "sleep 10"}));
}

TEST_F(LedDemo, BoxSetsToBytes) {
    // LED 7 alone sets bit 7, so the data byte is 0x8c while the control byte stays as for no
    // LEDs. LEDs 0 and 3 leave the data byte at 0x0c and change only the control byte.
    const struct {
        std::vector<int> leds;
        const char* high;     // data register with the high nibble
        const char* control;  // low nibble through the level table
    } cases[] = {
        {{}, "out 0x378 0x0c", "out 0x37a 0x0b"},
        {{0, 1, 2, 3, 4, 5, 6, 7}, "out 0x378 0xfc", "out 0x37a 0x04"},
        {{7}, "out 0x378 0x8c", "out 0x37a 0x0b"},
        {{0, 3}, "out 0x378 0x0c", "out 0x37a 0x02"},
    };
    auto boxes = form->findChildren<QCheckBox*>();
    for (const auto& c : cases) {
        // Clears every box first, so each case starts with none checked.
        for (QCheckBox* box : boxes) box->setChecked(false);
        for (int k : c.leds)
            form->findChild<QCheckBox*>(QStringLiteral("CheckBoxLed%1").arg(k))->setChecked(true);
        click("Button1");
        const Trace trace = port.take();
        // port.take() returns the raw accesses since the last take, nine for each write cycle.
        ASSERT_EQ(trace.size(), 9u);
        EXPECT_EQ(trace[1], c.high);
        EXPECT_EQ(trace[2], c.control);
    }
    std::array<bool, 8> all{};
    all.fill(true);
    EXPECT_EQ(outputs::led::LedByte(all), 0xFF);
    // A shorter list leaves the remaining bits clear, so elements 0 and 3 give 0x09.
    EXPECT_EQ(outputs::led::LedByte({true, false, false, true}), 0x09);
    EXPECT_EQ(outputs::led::LedByte({false, false, false, false, false, false, false, true}), 0x80);
}

TEST_F(LedDemo, EveryClickIsAWholeWriteCycle) {
    click("CheckBoxLed5");
    click("Button1");
    click("Button1");
    const Trace trace = port.take();
    ASSERT_EQ(trace.size(), 18u);
    // Both clicks send the identical cycle, so a repeated byte is not skipped.
    EXPECT_EQ(Trace(trace.begin(), trace.begin() + 9), Trace(trace.begin() + 9, trace.end()));
}

}  // namespace
