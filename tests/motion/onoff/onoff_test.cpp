/*
 * Checks the on-off motor window. Start writes the checked direction to port A: 0x01 for Left,
 * 0x02 for Right, or 0x00 with neither. Stop writes 0x00, and the radio buttons themselves write
 * nothing. Start and Stop reached through the DemoForm base drive the motor and leave Timer1
 * stopped.
 */
#include "motion/onoff/onoff.h"

#include <gtest/gtest.h>

#include <QRadioButton>

#include "boardlink/bus/bus.h"
#include "tests/support/demotest.h"

namespace {

using motion::onoff::TFormOnoff;
using Trace = std::vector<std::string>;

class OnoffDemo : public testsupport::DemoTest<TFormOnoff> {};

TEST_F(OnoffDemo, StartSendsTheDirectionStopTheStopCode) {
    click("ButtonStart");
    EXPECT_EQ(traffic(), Trace{"write A 0x00"}) << "neither direction: the motor stays stopped";
    click("RadioButtonLeft");
    EXPECT_TRUE(traffic().empty()) << "a direction alone writes nothing";
    click("ButtonStart");
    click("RadioButtonRight");
    EXPECT_FALSE(child<QRadioButton>("RadioButtonLeft")->isChecked());
    click("ButtonStart");
    click("ButtonStop");
    click("ButtonStop");
    EXPECT_EQ(traffic(), (Trace{"write A 0x01", "write A 0x02", "write A 0x00", "write A 0x00"}));
}

// The frame's Start and Stop run a timer; a motor window's drive the motor, however they are called.
TEST_F(OnoffDemo, StartAndStopThroughTheFrameDriveTheMotorNotTheTimer) {
    click("RadioButtonLeft");
    // Calling through a base reference checks that the window's own versions are the ones that
    // run.
    boardlink::DemoForm& frame = *form;
    frame.ButtonStartClick();
    EXPECT_FALSE(form->Timer1()->isActive());
    frame.ButtonStopClick();
    EXPECT_FALSE(form->Timer1()->isActive());
    EXPECT_EQ(traffic(), (Trace{"write A 0x01", "write A 0x00"}));
}

TEST_F(OnoffDemo, DirectionsAreOneRadioGroupApartFromThePortPanel) {
    // Reads the four radio buttons in a fixed order into a string of 1s and 0s, LPT buttons first.
    auto checked = [this] {
        QString s;
        for (const char* name : {"RadioButtonLpt1", "RadioButtonLpt2", "RadioButtonLeft", "RadioButtonRight"})
            s += child<QRadioButton>(name)->isChecked() ? '1' : '0';
        return s;
    };
    click("RadioButtonLeft");
    // LPT1 stays checked beside Left, so the two pairs are separate groups.
    EXPECT_EQ(checked(), "1010");
    click("RadioButtonLeft");
    EXPECT_EQ(checked(), "1010") << "a checked direction cannot be cleared";
    click("RadioButtonRight");
    EXPECT_EQ(checked(), "1001");
    click("RadioButtonLpt2");
    // Changing the port keeps Right checked.
    EXPECT_EQ(checked(), "0101");
}

}  // namespace
