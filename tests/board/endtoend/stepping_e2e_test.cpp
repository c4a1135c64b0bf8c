#include "motion/stepping/stepping.h"

#include "tests/board/endtoend/endtoend.h"

namespace {

class SteppingDemo : public boardtest::EndToEnd<motion::stepping::TFormStepping> {};

TEST_F(SteppingDemo, TurnsForwardInEveryModeAtTheRateTheDelayGives) {
    open(board::ModuleKind::Stepper);
    tick(3);
    EXPECT_EQ(snap().stepper.steps, 0);  // no mode picked: nothing moves
    const struct {
        const char* mode;
        long halfStepsPerStep;
        int stepsPerTick;
    } cases[] = {{"RadioButtonWave", 2, 4}, {"RadioButtonHalf", 1, 8}, {"RadioButtonFull", 2, 4}};
    // One step: a write cycle at Delay 10 (two sleeps and seven 1 us accesses), then 10 ms; and
    // the 10 ms of the timer between two ticks.
    const auto perSecond = [](int stepsPerTick, double stepNs) {
        return stepsPerTick * 1e9 / (stepsPerTick * stepNs + 10e6);
    };
    for (const auto& c : cases) {
        click(c.mode);
        tick();  // lands the rotor on the mode's pattern
        const auto before = snap().stepper;
        tick(5);
        const auto after = snap().stepper;
        EXPECT_EQ(after.steps - before.steps, 5 * c.stepsPerTick) << c.mode;
        EXPECT_EQ(after.position - before.position, 5 * c.stepsPerTick * c.halfStepsPerStep) << c.mode;
        EXPECT_FALSE(after.invalid);
        EXPECT_EQ(after.halfSteps, c.halfStepsPerStep == 1) << c.mode;
        // Averaged over the last second, once it holds this mode's steps only.
        tick(10);
        const double rate = perSecond(c.stepsPerTick, 20e6 + 7e3 + 10e6);
        EXPECT_NEAR(snap().stepper.stepRateHz, rate, rate * 0.02) << c.mode;
    }
    type("MaskEditDelay", "00");
    click("RadioButtonWave");
    tick(30);
    const double rate = perSecond(4, 7e3 + 10e6);
    EXPECT_NEAR(snap().stepper.stepRateHz, rate, rate * 0.02);
    EXPECT_TRUE(snap().warnings.empty());
}

}  // namespace
