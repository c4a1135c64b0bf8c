#include "speaker.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QRadioButton>

#include "bus.h"
#include "demotest.h"

namespace {

using motion::speaker::TFormSpeaker;
using Trace = std::vector<std::string>;

const Trace kBurst = {"write A 0x20", "write A 0x00", "write A 0x20", "write A 0x00",
                      "write A 0x20", "write A 0x00", "write A 0x20", "write A 0x00",
                      "write A 0x20", "write A 0x00", "write A 0x20"};

using SpeakerDemo = testsupport::DemoTest<TFormSpeaker>;

TEST_F(SpeakerDemo, StartupIsTheModeWordAndTheTimerRuns) {
    EXPECT_EQ(startup, Trace{"write control 0x80"});
    EXPECT_EQ(boardlink::DelayTime, 10);
    EXPECT_TRUE(timerRunningAtStart);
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
        if (line.rfind("sleep", 0) != 0) continue;
        EXPECT_EQ(line, "sleep 5");
        ++sleeps;
    }
    EXPECT_EQ(sleeps, 2u * 11) << "two per level, no pause of its own";
}

TEST_F(SpeakerDemo, Lpt2MovesTheTone) {
    click("RadioButtonLpt2");
    form->Timer1Timer();
    ASSERT_FALSE(port.lines.empty());
    EXPECT_EQ(port.lines.front(), "out 0x278 0x0c");
    EXPECT_EQ(traffic(), kBurst);
    click("RadioButtonLpt1");
    form->Timer1Timer();
    EXPECT_EQ(port.lines.front(), "out 0x378 0x0c");
}

TEST_F(SpeakerDemo, ControlsAsDesigned) {
    EXPECT_EQ(form->objectName(), "FormSpeaker");
    EXPECT_EQ(form->windowTitle(), "SPEAKER");
    EXPECT_STREQ(form->metaObject()->className(), "motion::speaker::TFormSpeaker");
    EXPECT_EQ(child<QGroupBox>("GroupBoxPort")->geometry(), QRect(41, 15, 88, 122));
    EXPECT_EQ(child<QWidget>("Delay")->geometry(), QRect(7, 74, 27, 13));
    EXPECT_EQ(child<QWidget>("MaskEditDelay")->geometry(), QRect(15, 89, 61, 21));
    EXPECT_EQ(child<QRadioButton>("RadioButtonLpt2")->geometry(), QRect(15, 45, 58, 15));
    // The PORT group is the window's only control.
    QStringList direct;
    for (QWidget* w : form->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        direct << w->objectName();
    EXPECT_EQ(direct, QStringList{"GroupBoxPort"});
}

}  // namespace
