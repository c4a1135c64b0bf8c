#include "led.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "bus.h"
#include "recordingport.h"

namespace {

using outputs::led::TFormLed;
using Trace = std::vector<std::string>;

class LedDemo : public ::testing::Test {
protected:
    void SetUp() override {
        form = boardlink::DemoForm::Create<TFormLed>();
        startup = port.take();
    }
    void click(const char* name) {
        QWidget* w = form->findChild<QWidget*>(name);
        ASSERT_TRUE(w) << name;
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
    }

    testsupport::BusFixture bus;
    testsupport::RecordingPort& port = bus.port;
    std::unique_ptr<TFormLed> form;
    Trace startup;
};

TEST_F(LedDemo, StartupIsTheModeWordOnly) {
    EXPECT_EQ(startup, (Trace{"out 0x378 0x0f", "out 0x378 0x8f", "out 0x37a 0x0b", "in 0x378 0x8f",
                              "out 0x378 0x87", "sleep 10", "in 0x378 0x87", "out 0x378 0x8f", "sleep 10"}));
    EXPECT_EQ(boardlink::DelayTime, 10);
}

TEST_F(LedDemo, LedZeroAndThreeWriteNine) {
    click("CheckBoxLed0");
    click("CheckBoxLed3");
    EXPECT_TRUE(port.lines.empty()) << "ticking alone writes nothing";
    click("Button1");
    EXPECT_EQ(port.take(), (Trace{"out 0x378 0x0c", "out 0x378 0x0c", "out 0x37a 0x02", "in 0x378 0x0c",
                                  "out 0x378 0x04", "sleep 10", "in 0x378 0x04", "out 0x378 0x0c", "sleep 10"}));
}

TEST_F(LedDemo, BoxSetsToBytes) {
    const struct {
        std::vector<int> leds;
        const char* high;     // data register with the high nibble
        const char* control;  // low nibble through the level table
    } cases[] = {
        {{}, "out 0x378 0x0c", "out 0x37a 0x0b"},
        {{0, 1, 2, 3, 4, 5, 6, 7}, "out 0x378 0xfc", "out 0x37a 0x04"},
        {{7}, "out 0x378 0x8c", "out 0x37a 0x0b"},
        {{0, 3}, "out 0x378 0x0c", "out 0x37a 0x02"},
    };
    auto boxes = form->findChildren<QCheckBox*>();
    for (const auto& c : cases) {
        for (QCheckBox* box : boxes) box->setChecked(false);
        for (int k : c.leds) form->findChild<QCheckBox*>(QStringLiteral("CheckBoxLed%1").arg(k))->setChecked(true);
        click("Button1");
        const Trace trace = port.take();
        ASSERT_EQ(trace.size(), 9u);
        EXPECT_EQ(trace[1], c.high);
        EXPECT_EQ(trace[2], c.control);
    }
    std::array<bool, 8> all{};
    all.fill(true);
    EXPECT_EQ(outputs::led::LedByte(all), 0xFF);
    EXPECT_EQ(outputs::led::LedByte({true, false, false, true}), 0x09);
    EXPECT_EQ(outputs::led::LedByte({false, false, false, false, false, false, false, true}), 0x80);
}

TEST_F(LedDemo, EveryClickIsAWholeWriteCycle) {
    click("CheckBoxLed5");
    click("Button1");
    click("Button1");
    const Trace trace = port.take();
    ASSERT_EQ(trace.size(), 18u);
    EXPECT_EQ(Trace(trace.begin(), trace.begin() + 9), Trace(trace.begin() + 9, trace.end()));
}

TEST_F(LedDemo, Lpt2MovesTheWriteWithoutAModeWord) {
    click("Lpt2");
    EXPECT_TRUE(port.lines.empty());
    click("CheckBoxLed1");
    click("Button1");
    const Trace trace = port.take();
    ASSERT_EQ(trace.size(), 9u);
    EXPECT_EQ(trace[0], "out 0x278 0x0c");  // port A, not the control register
    EXPECT_EQ(trace[2], "out 0x27a 0x09");
}

TEST_F(LedDemo, ControlsAsDesigned) {
    EXPECT_EQ(form->objectName(), "FormLed");
    EXPECT_EQ(form->windowTitle(), "LED");
    EXPECT_STREQ(form->metaObject()->className(), "outputs::led::TFormLed");
    auto* ok = form->findChild<QPushButton*>("Button1");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(ok->geometry(), QRect(119, 163, 75, 24));
    EXPECT_EQ(form->findChild<QCheckBox*>("CheckBoxLed6")->geometry(), QRect(23, 149, 66, 15));
    EXPECT_EQ(form->findChild<QCheckBox*>("CheckBoxLed7")->text(), "LED7");
    EXPECT_EQ(form->findChild<QRadioButton*>("Lpt1")->geometry(), QRect(15, 22, 58, 16));
    EXPECT_EQ(form->findChild<QRadioButton*>("Lpt2")->geometry(), QRect(15, 52, 58, 16));
    // Tab order: OK, the PORT panel (LPT1, LPT2, Delay), then LED0 to LED7.
    QStringList chain;
    QWidget* w = ok;
    for (int i = 0; i < 12; ++i, w = w->nextInFocusChain()) {
        while (w->focusPolicy() == Qt::NoFocus) w = w->nextInFocusChain();
        chain << w->objectName();
    }
    EXPECT_EQ(chain.join(' '), "Button1 Lpt1 Lpt2 MaskEditDelay CheckBoxLed0 CheckBoxLed1 CheckBoxLed2 "
                               "CheckBoxLed3 CheckBoxLed4 CheckBoxLed5 CheckBoxLed6 CheckBoxLed7");
}

}  // namespace
