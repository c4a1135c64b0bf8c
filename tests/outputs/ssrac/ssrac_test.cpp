#include "ssrac.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

#include "bus.h"
#include "demotest.h"

namespace {

using outputs::ssrac::TFormSsrac;
using Trace = std::vector<std::string>;

class SsracDemo : public testsupport::DemoTest<TFormSsrac> {};

TEST_F(SsracDemo, StartupIsTheModeWordOnly) {
    EXPECT_EQ(startup, Trace{"write control 0x80"});
}

TEST_F(SsracDemo, CheckedSwitchesAreWrittenInverted) {
    const struct {
        std::vector<const char*> checked;
        const char* written;
    } cases[] = {
        {{}, "write A 0xff"},
        {{"CheckBoxL1", "CheckBoxL2", "CheckBoxL3", "CheckBoxL4"}, "write A 0xf0"},
        {{"CheckBoxL1"}, "write A 0xfe"},
        {{"CheckBoxL2", "CheckBoxL4"}, "write A 0xf5"},
        {{"CheckBoxL3"}, "write A 0xfb"},
    };
    for (const auto& c : cases) {
        for (QCheckBox* box : form->findChildren<QCheckBox*>()) box->setChecked(false);
        for (const char* name : c.checked) click(name);
        EXPECT_TRUE(traffic().empty()) << "ticking alone writes nothing";
        click("ButtonOK");
        EXPECT_EQ(traffic(), Trace{c.written});
    }
}

TEST_F(SsracDemo, EveryClickWritesAgain) {
    click("CheckBoxL1");
    click("ButtonOK");
    click("ButtonOK");
    EXPECT_EQ(traffic(), (Trace{"write A 0xfe", "write A 0xfe"}));
}

TEST_F(SsracDemo, Lpt2MovesTheWriteWithoutAModeWord) {
    click("RadioButtonLpt2");
    EXPECT_TRUE(port.lines.empty());
    click("ButtonOK");
    EXPECT_EQ(port.lines,
              (Trace{"out 0x278 0x0c", "out 0x278 0xfc", "out 0x27a 0x04", "in 0x278 0xfc", "out 0x278 0xf4",
                     "sleep 10", "in 0x278 0xf4", "out 0x278 0xfc", "sleep 10"}));
}

TEST_F(SsracDemo, ControlsAsDesigned) {
    EXPECT_EQ(form->objectName(), "FormSsrac");
    EXPECT_EQ(form->windowTitle(), "SSRAC");
    EXPECT_EQ(child<QGroupBox>("GroupBoxPort")->geometry(), QRect(103, 15, 83, 128));
    EXPECT_EQ(child("LabelDelay")->geometry(), QRect(7, 74, 27, 13));
    EXPECT_EQ(child("MaskEditDelay")->geometry(), QRect(7, 97, 68, 21));
    EXPECT_EQ(child<QCheckBox>("CheckBoxL3")->geometry(), QRect(30, 59, 38, 16));
    EXPECT_EQ(child<QCheckBox>("CheckBoxL4")->text(), "L4");
    EXPECT_EQ(child<QPushButton>("ButtonOK")->geometry(), QRect(15, 111, 70, 24));
    EXPECT_EQ(
        tabChain("RadioButtonLpt1", 8).join(' '),
        "RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay CheckBoxL1 CheckBoxL2 CheckBoxL3 CheckBoxL4 ButtonOK");
}

}  // namespace
