/*
 * Checks the stepper window. On each 10 ms tick it writes the whole step table of the checked mode
 * to port A, each step followed by a fixed 10 ms sleep. Wave sets one bit at a time and Full two
 * neighbouring bits, while Half alternates between one and two bits over eight steps. With no mode
 * checked a tick writes nothing.
 */
#include "motion/stepping/stepping.h"

#include <gtest/gtest.h>

#include <QRadioButton>

#include "boardlink/bus/bus.h"
#include "tests/support/demotest.h"

namespace {

using motion::stepping::TFormStepping;
using Trace = std::vector<std::string>;

// Each step: its byte on port A, then the fixed 10 ms pause.
Trace Steps(std::initializer_list<const char*> values) {
    // For example, Steps({"0x01", "0x02"}) gives write A 0x01, sleep 10, write A 0x02, sleep 10.
    Trace t;
    for (const char* v : values) {
        t.push_back(std::string("write A ") + v);
        t.push_back("sleep 10");
    }
    return t;
}

using SteppingDemo = testsupport::DemoTest<TFormStepping>;

TEST_F(SteppingDemo, TheTimerTicksEveryTenMs) {
    EXPECT_EQ(boardlink::DelayTime, 10);
    EXPECT_EQ(form->Timer1()->interval(), 10);
}

TEST_F(SteppingDemo, NoModeCheckedWritesNothing) {
    // A fresh window has no mode checked, so three ticks produce no traffic.
    for (int tick = 0; tick < 3; ++tick) form->Timer1Timer();
    EXPECT_TRUE(traffic().empty());
}

TEST_F(SteppingDemo, EachModePlaysItsWholeTableEveryTick) {
    const std::pair<const char*, Trace> cases[] = {
        {"RadioButtonWave", Steps({"0x01", "0x02", "0x04", "0x08"})},
        {"RadioButtonHalf", Steps({"0x01", "0x03", "0x02", "0x06", "0x04", "0x0c", "0x08", "0x09"})},
        {"RadioButtonFull", Steps({"0x03", "0x06", "0x0c", "0x09"})},
    };
    for (const auto& [button, sequence] : cases) {
        click(button);
        form->Timer1Timer();
        EXPECT_EQ(traffic(), sequence) << button;
        form->Timer1Timer();
        EXPECT_EQ(traffic(), sequence) << button << ": the next tick starts again at the first step";
    }
}

TEST_F(SteppingDemo, ModeButtonsAreOneGroupApartFromTheLptButtons) {
    click("RadioButtonFull");
    click("RadioButtonWave");
    EXPECT_FALSE(child<QRadioButton>("RadioButtonFull")->isChecked());
    EXPECT_TRUE(child<QRadioButton>("RadioButtonLpt1")->isChecked());
    click("RadioButtonWave");
    EXPECT_TRUE(child<QRadioButton>("RadioButtonWave")->isChecked()) << "no way back to none checked";
    form->Timer1Timer();
    // Only the Wave table appears, so the earlier Full mode leaves no trace.
    EXPECT_EQ(traffic(), Steps({"0x01", "0x02", "0x04", "0x08"}));
}

TEST_F(SteppingDemo, DelayZeroLeavesOnlyTheFixedPause) {
    child<boardlink::MaskEdit>("MaskEditDelay")->setShownText(QStringLiteral("00"));
    click("RadioButtonFull");
    form->Timer1Timer();
    Trace sleeps;
    for (const std::string& line : port.lines)
        if (line.rfind("sleep", 0) == 0) sleeps.push_back(line);
    // Per step: the bus's two strobe sleeps of 0 ms, then the pause.
    ASSERT_EQ(sleeps.size(), 4u * 3);
    // With Delay at 0 the pause is still 10 ms, so it does not follow DelayTime. In each group of
    // three sleeps, the third is the pause.
    for (std::size_t i = 0; i < sleeps.size(); ++i)
        EXPECT_EQ(sleeps[i], i % 3 == 2 ? "sleep 10" : "sleep 0") << i;
}

}  // namespace
