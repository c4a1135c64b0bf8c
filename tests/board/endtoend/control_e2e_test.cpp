/*
 * Runs the speed-motor window for each case: it types a DAC code, picks a direction and presses
 * Start, lets virtual time settle, and then checks the motor's speed and drive sign before and
 * after Stop.
 */
#include "motion/control/control.h"

#include "tests/board/endtoend/endtoend.h"

namespace {

using namespace std::chrono_literals;

class MotorctlDemo : public boardtest::EndToEnd<motion::control::TFormControl> {};

TEST_F(MotorctlDemo, LeftAndRightAtTheGivenSpeedThenStop) {
    open(board::ModuleKind::SpeedMotor);
    const struct {
        const char* direction;
        const char* speed;
        // The expected speed is the signed fraction of full scale, code/255: 128 to the left gives
        // about -0.502, and " 51" to the right gives 0.2.
        double expected;
    } cases[] = {{"RadioButtonLeft", "128", -128.0 / 255},
                 {"RadioButtonRight", "255", 1.0},
                 {"RadioButtonRight", " 51", 0.2}};
    for (const auto& c : cases) {
        type("MaskEditDac", c.speed);
        click(c.direction);
        click("ButtonStart");
        port.advance(3s);  // about fifteen time constants
        EXPECT_NEAR(snap().motor.speed, c.expected, 1e-4) << c.speed;
        EXPECT_EQ(snap().motor.drive, c.expected < 0 ? -1 : 1);
        click("ButtonStop");
        port.advance(3s);
        EXPECT_NEAR(snap().motor.speed, 0.0, 1e-4);
        EXPECT_EQ(snap().motor.drive, 0);
    }
}

}  // namespace
