#include "relay.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "bus.h"
#include "demotest.h"

namespace {

using outputs::relay::TFormRelay;
using Trace = std::vector<std::string>;

class RelayDemo : public testsupport::DemoTest<TFormRelay> {};

TEST_F(RelayDemo, StartupIsTheModeWordOnly) {
    EXPECT_EQ(startup, Trace{"write control 0x80"});
}

TEST_F(RelayDemo, OkWritesTheBoxOnBitFour) {
    click("ButtonOK");
    EXPECT_EQ(traffic(), Trace{"write A 0x00"});
    click("CheckBoxRelay");
    EXPECT_TRUE(traffic().empty()) << "ticking alone writes nothing";
    click("ButtonOK");
    click("ButtonOK");
    click("CheckBoxRelay");
    click("ButtonOK");
    EXPECT_EQ(traffic(), (Trace{"write A 0x10", "write A 0x10", "write A 0x00"}));
}

TEST_F(RelayDemo, Lpt2MovesTheWriteWithoutAModeWord) {
    click("RadioButtonLpt2");
    click("CheckBoxRelay");
    click("ButtonOK");
    EXPECT_EQ(port.lines,
              (Trace{"out 0x278 0x0c", "out 0x278 0x1c", "out 0x27a 0x0b", "in 0x278 0x1c", "out 0x278 0x14",
                     "sleep 10", "in 0x278 0x14", "out 0x278 0x1c", "sleep 10"}));
}

TEST_F(RelayDemo, ControlsAsDesigned) {
    EXPECT_EQ(form->objectName(), "FormRelay");
    EXPECT_EQ(form->windowTitle(), "Relay");
    EXPECT_EQ(child<QGroupBox>("GroupBox1")->geometry(), QRect(119, 7, 83, 120));
    EXPECT_EQ(child("Label1")->geometry(), QRect(15, 74, 27, 13));
    EXPECT_EQ(child("MaskEditDelay")->geometry(), QRect(15, 89, 53, 21));
    EXPECT_EQ(child<QCheckBox>("CheckBoxRelay")->text(), "Relay ON/OFF");
    EXPECT_EQ(child<QCheckBox>("CheckBoxRelay")->geometry(), QRect(15, 47, 98, 16));
    EXPECT_FALSE(child<QCheckBox>("CheckBoxRelay")->isChecked());
    EXPECT_EQ(child<QPushButton>("ButtonOK")->geometry(), QRect(22, 81, 70, 23));
    EXPECT_EQ(tabChain("CheckBoxRelay", 5).join(' '),
              "CheckBoxRelay RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay ButtonOK");
}

}  // namespace
