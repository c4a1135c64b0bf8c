#include "stepping.h"

#include "endtoend.h"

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
    for (const auto& c : cases) {
        click(c.mode);
        tick();  // lands the rotor on the mode's pattern
        const auto before = snap().stepper;
        tick(5);
        const auto after = snap().stepper;
        EXPECT_EQ(after.steps - before.steps, 5 * c.stepsPerTick) << c.mode;
        EXPECT_EQ(after.position - before.position, 5 * c.stepsPerTick * c.halfStepsPerStep) << c.mode;
        EXPECT_FALSE(after.invalid);
        // One step: a write cycle at Delay 10 (two sleeps and seven 1 us accesses), then 10 ms.
        EXPECT_DOUBLE_EQ(after.stepRateHz, 1e9 / (20e6 + 7e3 + 10e6)) << c.mode;
    }
    type("MaskEditDelay", "00");
    click("RadioButtonWave");
    tick(2);
    EXPECT_DOUBLE_EQ(snap().stepper.stepRateHz, 1e9 / (7e3 + 10e6));
    EXPECT_TRUE(snap().warnings.empty());
}

}  // namespace
