/*
 * Checks the speaker window, which writes eleven alternating levels to port A on every 2 ms tick,
 * starting and ending on 0x20. Each level takes two sleeps of the Delay. The first tick on LPT2 is
 * preceded by a write of the mode word.
 */
#include "motion/speaker/speaker.h"

#include <gtest/gtest.h>

#include "boardlink/bus/bus.h"
#include "tests/support/demotest.h"

namespace {

using motion::speaker::TFormSpeaker;
using Trace = std::vector<std::string>;

// Eleven writes is an odd count, so the burst ends on 0x20, the level it started with.
const Trace kBurst = {"write A 0x20", "write A 0x00", "write A 0x20", "write A 0x00",
                      "write A 0x20", "write A 0x00", "write A 0x20", "write A 0x00",
                      "write A 0x20", "write A 0x00", "write A 0x20"};

using SpeakerDemo = testsupport::DemoTest<TFormSpeaker>;

TEST_F(SpeakerDemo, TheTimerTicksEveryTwoMs) {
    EXPECT_EQ(boardlink::DelayTime, 10);
    EXPECT_EQ(form->Timer1()->interval(), 2);
}

TEST_F(SpeakerDemo, EveryTickIsABurstOfElevenThatEndsOnItsFirstLevel) {
    form->Timer1Timer();
    EXPECT_EQ(traffic(), kBurst);
    form->Timer1Timer();
    EXPECT_EQ(traffic(), kBurst) << "the next burst begins on the same level again";
}

TEST_F(SpeakerDemo, DelaySetsTheLengthOfEveryLevel) {
    child<boardlink::MaskEdit>("MaskEditDelay")->setShownText(QStringLiteral("05"));
    EXPECT_TRUE(traffic().empty()) << "a new Delay is not a write";
    form->Timer1Timer();
    std::size_t sleeps = 0;
    for (const std::string& line : port.lines) {
        // Only lines starting with "sleep" are counted.
        if (line.rfind("sleep", 0) != 0) continue;
        EXPECT_EQ(line, "sleep 5");
        ++sleeps;
    }
    EXPECT_EQ(sleeps, 2u * 11) << "two per level, no pause of its own";
}

TEST_F(SpeakerDemo, Lpt2MovesTheToneAndLpt1TakesItBack) {
    click("RadioButtonLpt2");
    form->Timer1Timer();
    Trace first{"write control 0x80"};  // LPT2's first cycle brings the mode word
    first.insert(first.end(), kBurst.begin(), kBurst.end());
    EXPECT_EQ(traffic(), first);
    form->Timer1Timer();
    EXPECT_EQ(traffic(), kBurst);
    click("RadioButtonLpt1");
    // The first raw access after returning to LPT1 goes to 0x378 again.
    form->Timer1Timer();
    ASSERT_FALSE(port.lines.empty());
    EXPECT_EQ(port.lines.front(), "out 0x378 0x0c");
}

}  // namespace
