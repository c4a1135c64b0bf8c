/*
 * Checks the on/off motor window: Start at once drives the motor at full speed in the chosen
 * direction, -1 for left and +1 for right. Stop brings drive and speed back to zero with no
 * settling time.
 */
#include "motion/onoff/onoff.h"

#include "tests/board/endtoend/endtoend.h"

namespace {

class OnoffDemo : public boardtest::EndToEnd<motion::onoff::TFormOnoff> {};

TEST_F(OnoffDemo, LeftRightAndStop) {
    open(board::ModuleKind::OnOffMotor);
    click("RadioButtonLeft");
    click("ButtonStart");
    EXPECT_EQ(snap().motor.drive, -1);
    EXPECT_EQ(snap().motor.speed, -1.0);
    click("ButtonStop");
    EXPECT_EQ(snap().motor.drive, 0);
    click("RadioButtonRight");
    click("ButtonStart");
    EXPECT_EQ(snap().motor.drive, 1);
    EXPECT_EQ(snap().motor.speed, 1.0);
    click("ButtonStop");
    EXPECT_EQ(snap().motor.speed, 0.0);
}

}  // namespace
