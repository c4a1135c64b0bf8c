#include "onoff.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "bus.h"
#include "demotest.h"

namespace {

using motion::onoff::TFormOnoff;
using Trace = std::vector<std::string>;

class OnoffDemo : public testsupport::DemoTest<TFormOnoff> {};

TEST_F(OnoffDemo, StartupIsTheModeWordOnly) {
    EXPECT_EQ(startup, Trace{"write control 0x80"});
    EXPECT_FALSE(child<QRadioButton>("RadioButtonLeft")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("RadioButtonRight")->isChecked());
}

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
    boardlink::DemoForm& frame = *form;
    frame.ButtonStartClick();
    EXPECT_FALSE(form->Timer1()->isActive());
    frame.ButtonStopClick();
    EXPECT_FALSE(form->Timer1()->isActive());
    EXPECT_EQ(traffic(), (Trace{"write A 0x01", "write A 0x00"}));
}

TEST_F(OnoffDemo, DirectionsAreOneRadioGroupApartFromThePortPanel) {
    auto checked = [this] {
        QString s;
        for (const char* name : {"RadioButtonLpt1", "RadioButtonLpt2", "RadioButtonLeft", "RadioButtonRight"})
            s += child<QRadioButton>(name)->isChecked() ? '1' : '0';
        return s;
    };
    click("RadioButtonLeft");
    EXPECT_EQ(checked(), "1010");
    click("RadioButtonLeft");
    EXPECT_EQ(checked(), "1010") << "a checked direction cannot be cleared";
    click("RadioButtonRight");
    EXPECT_EQ(checked(), "1001");
    click("RadioButtonLpt2");
    EXPECT_EQ(checked(), "0101");
}

TEST_F(OnoffDemo, Lpt2MovesTheStopWithoutAModeWord) {
    click("RadioButtonRight");
    click("ButtonStart");
    port.take();
    click("RadioButtonLpt2");
    click("ButtonStop");
    EXPECT_EQ(port.lines,
              (Trace{"out 0x278 0x0c", "out 0x278 0x0c", "out 0x27a 0x0b", "in 0x278 0x0c", "out 0x278 0x04",
                     "sleep 10", "in 0x278 0x04", "out 0x278 0x0c", "sleep 10"}));
}

TEST_F(OnoffDemo, ControlsAsDesigned) {
    EXPECT_EQ(form->objectName(), "FormOnoff");
    EXPECT_EQ(form->windowTitle(), "ON/OFF Motor");
    EXPECT_EQ(child<QGroupBox>("GroupBoxPort")->geometry(), QRect(105, 15, 82, 114));
    EXPECT_EQ(child("LabelDelay")->geometry(), QRect(15, 66, 27, 13));
    EXPECT_EQ(child("RadioButtonLpt2")->geometry(), QRect(15, 45, 45, 15));
    EXPECT_EQ(child("MaskEditDelay")->geometry(), QRect(15, 81, 45, 21));
    EXPECT_EQ(child<QRadioButton>("RadioButtonLeft")->text(), "Left");
    EXPECT_EQ(child("RadioButtonLeft")->geometry(), QRect(15, 23, 45, 16));
    EXPECT_EQ(child("RadioButtonRight")->geometry(), QRect(15, 45, 45, 16));
    EXPECT_EQ(child<QPushButton>("ButtonStart")->geometry(), QRect(15, 74, 70, 24));
    EXPECT_EQ(child<QPushButton>("ButtonStop")->geometry(), QRect(15, 104, 70, 23));
    EXPECT_EQ(tabChain("RadioButtonLpt1", 7).join(' '),
              "RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay RadioButtonLeft RadioButtonRight ButtonStart "
              "ButtonStop");
}

}  // namespace
