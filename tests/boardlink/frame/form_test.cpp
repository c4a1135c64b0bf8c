/*
 * Builds a small DemoForm with a port panel, Start and Stop buttons and a module start-up, then
 * checks what creating and using it does to the bus and the widgets. Create() sets PortAddress to
 * LPT1 and DelayTime from the delay text, writes the mode word, then runs InitializeModule, so the
 * start traffic is exactly two 9-line cycles. The radio buttons and the delay field change the bus
 * globals without any traffic. A delay text that ParseDecimal rejects raises an error box and
 * keeps the old delay.
 */
#include "boardlink/frame/form.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "boardlink/bus/bus.h"
#include "tests/support/modalbox.h"
#include "tests/support/recordingport.h"

namespace {

using Trace = std::vector<std::string>;

// Names and geometry for the probe form. Only the delay text varies, so a test can start with
// another Delay. The timer interval of 10 is checked below.
boardlink::FrameSettings Settings(const QString& delayText) {
    boardlink::FrameSettings s;
    s.formName = QStringLiteral("FormProbe");
    s.caption = QStringLiteral("PROBE");
    s.outerWidth = 241;
    s.outerHeight = 179;
    s.port.groupName = QStringLiteral("GroupBoxPort");
    s.port.group = {133, 15, 84, 120};
    s.port.groupTabOrder = 0;
    s.port.labelName = QStringLiteral("LabelDelay");
    s.port.label = {7, 74, 27, 13};
    s.port.lpt1 = {15, 22, 50, 16};
    s.port.lpt2 = {15, 45, 50, 15};
    s.port.delay = {7, 89, 61, 21};
    s.port.delayText = delayText;
    s.modeWord = boardlink::ModeUpperCInput;
    s.timer = boardlink::TimerSettings{10, false};
    return s;
}

// A program with the frame, Start and Stop, and a module start-up that writes port B.
class ProbeForm : public boardlink::DemoForm {
public:
    explicit ProbeForm(const QString& delayText = QStringLiteral("10")) : DemoForm(Settings(delayText)) {
        addTimerButtons({7, 100, 75, 25}, 1, {7, 130, 75, 25}, 2);
    }
    int ticks = 0;

protected:
    // A single write to port B, so the second start cycle is recognisable by its 0x0D select.
    void InitializeModule() override { boardlink::WritePort(0x42, boardlink::PortB); }
    void Timer1Timer() override { ++ticks; }
};

class Frame : public ::testing::Test {
protected:
    testsupport::BusFixture bus;
    testsupport::RecordingPort& port = bus.port;
};

TEST_F(Frame, StartSequenceWritesTheModeWordFirst) {
    boardlink::DelayTime = 99;
    boardlink::PortAddress = 0;
    // Create() overrides the 99 and 0 set above with LPT1 and the field's 10. The first three
    // lines match mode word 0x88's cycle in the bus test (control 0x03). The timer is set up but
    // not started.
    auto form = boardlink::DemoForm::Create<ProbeForm>();
    EXPECT_EQ(boardlink::PortAddress, 0x378);
    EXPECT_EQ(boardlink::DelayTime, 10);
    const Trace trace = port.take();
    ASSERT_EQ(trace.size(), 18u);
    EXPECT_EQ(Trace(trace.begin(), trace.begin() + 3),
              (Trace{"out 0x378 0x0f", "out 0x378 0x8f", "out 0x37a 0x03"}));
    EXPECT_EQ(trace[9], "out 0x378 0x0d");  // then the module's own start-up
    EXPECT_TRUE(form->findChild<QRadioButton*>("RadioButtonLpt1")->isChecked());
    EXPECT_FALSE(form->Timer1()->isActive());
    EXPECT_EQ(form->Timer1()->interval(), 10);

    // "01" parses to 1 because leading zeros are accepted.
    auto slow = boardlink::DemoForm::Create<ProbeForm>(QStringLiteral("01"));
    EXPECT_EQ(boardlink::DelayTime, 1);
}

// A port switch only sets PortAddress. Nothing is sent until the next cycle.
TEST_F(Frame, LptClicksMoveTheBusWithoutTraffic) {
    auto form = boardlink::DemoForm::Create<ProbeForm>();
    port.take();
    QTest::mouseClick(form->findChild<QRadioButton*>("RadioButtonLpt2"), Qt::LeftButton);
    EXPECT_EQ(boardlink::PortAddress, 0x278);
    EXPECT_TRUE(form->findChild<QRadioButton*>("RadioButtonLpt2")->isChecked());
    EXPECT_FALSE(form->findChild<QRadioButton*>("RadioButtonLpt1")->isChecked());
    QTest::mouseClick(form->findChild<QRadioButton*>("RadioButtonLpt1"), Qt::LeftButton);
    EXPECT_EQ(boardlink::PortAddress, 0x378);
    EXPECT_TRUE(port.lines.empty());
}

// Deleting both selected characters leaves the two-character field showing two spaces, which
// ParseDecimal rejects. One critical box with one button appears under the application title, and
// DelayTime stays 10. The title is cleared afterwards so later tests see the default.
TEST_F(Frame, EmptiedDelayShowsTheErrorBoxAndKeepsTheDelay) {
    testsupport::ModalBoxWatcher watcher;
    boardlink::SetApplicationTitle(QStringLiteral("probe-demo"));
    auto form = boardlink::DemoForm::Create<ProbeForm>();
    port.take();
    boardlink::MaskEdit* delay = form->DelayField();
    delay->selectAll();
    QTest::keyClick(delay, Qt::Key_Delete);
    EXPECT_EQ(delay->shownText(), "  ");
    ASSERT_EQ(watcher.boxes.size(), 1u);
    EXPECT_EQ(watcher.boxes[0].text, "'  ' is not a valid integer value.");
    EXPECT_EQ(watcher.boxes[0].caption, "probe-demo");
    EXPECT_EQ(watcher.boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(watcher.boxes[0].buttonCount, 1);
    EXPECT_EQ(boardlink::DelayTime, 10);
    EXPECT_TRUE(port.lines.empty());
    boardlink::SetApplicationTitle(QString());
}

// Each keystroke converts the shown text at once. "5 " fails for its trailing space and keeps 0,
// then "57" succeeds.
TEST_F(Frame, DelayEditsTakeEffectAsTyped) {
    testsupport::ModalBoxWatcher watcher;
    auto form = boardlink::DemoForm::Create<ProbeForm>();
    boardlink::MaskEdit* delay = form->DelayField();
    delay->setFocus();
    delay->selectAll();
    QTest::keyClicks(delay, "00");
    EXPECT_EQ(delay->shownText(), "00");
    EXPECT_EQ(boardlink::DelayTime, 0);
    delay->selectAll();
    QTest::keyClicks(delay, "5");  // shows "5 ": does not convert
    EXPECT_EQ(delay->shownText(), "5 ");
    EXPECT_EQ(boardlink::DelayTime, 0);
    ASSERT_FALSE(watcher.boxes.empty());
    EXPECT_EQ(watcher.boxes.back().text, "'5 ' is not a valid integer value.");
    QTest::keyClicks(delay, "7");
    EXPECT_EQ(delay->shownText(), "57");
    EXPECT_EQ(boardlink::DelayTime, 57);
    // Letters never reach the field.
    delay->selectAll();
    QTest::keyClicks(delay, "x");
    EXPECT_EQ(boardlink::DelayTime, 57);
}

// Stop while already stopped does nothing. A second Start keeps the running timer (same timerId),
// and neither button adds bus traffic.
TEST_F(Frame, TimerConvention) {
    auto form = boardlink::DemoForm::Create<ProbeForm>();
    auto* start = form->findChild<QPushButton*>("ButtonStart");
    auto* stop = form->findChild<QPushButton*>("ButtonStop");
    ASSERT_TRUE(start && stop);
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_FALSE(form->Timer1()->isActive());
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(form->Timer1()->isActive());
    const int running = form->Timer1()->timerId();
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(form->Timer1()->timerId(), running);  // not restarted
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_FALSE(form->Timer1()->isActive());
    EXPECT_EQ(port.take().size(), 18u);  // nothing besides the start sequence
}

TEST_F(Frame, WindowFrameAndPortPanelGeometry) {
    auto form = boardlink::DemoForm::Create<ProbeForm>();
    EXPECT_EQ(form->objectName(), "FormProbe");
    EXPECT_EQ(form->windowTitle(), "PROBE");
    // ClientSizeFor turns the 241 by 179 outer size into the size the widget reports.
    EXPECT_EQ(form->size(), boardlink::ClientSizeFor(241, 179));
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    auto* group = form->findChild<QGroupBox*>("GroupBoxPort");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->title(), "PORT");
    EXPECT_EQ(group->geometry(), QRect(133, 15, 84, 120));
    auto* label = group->findChild<QLabel*>("LabelDelay");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "Delay");
    EXPECT_EQ(label->pos(), QPoint(7, 74));
    EXPECT_EQ(group->findChild<QRadioButton*>("RadioButtonLpt2")->geometry(), QRect(15, 45, 50, 15));
    EXPECT_EQ(form->DelayField()->parentWidget(), group);
    EXPECT_EQ(form->DelayField()->geometry(), QRect(7, 89, 61, 21));
    EXPECT_EQ(form->DelayField()->maxLength(), 2);

    // Centring uses the outer size: half of 241 and of 179 from the form's corner land within a
    // pixel of the available desktop's centre.
    form->centreOnScreen();
    const QRect desktop = form->screen()->availableGeometry();
    EXPECT_NEAR(form->x() + 241 / 2, desktop.center().x(), 1);
    EXPECT_NEAR(form->y() + 179 / 2, desktop.center().y(), 1);
}

// The title is the file name cut at its first dot, with every character after the first
// lowercased. "LED-DEMO.EXE" gives "Led-demo", "led-demo" keeps its small l, and ".hidden" leaves
// nothing.
TEST(ApplicationTitle, DefaultFromTheProgramFile) {
    const struct {
        const char* file;
        const char* title;
    } cases[] = {{"led-demo", "led-demo"},
                 {"LED-DEMO.EXE", "Led-demo"},
                 {"Adc0832-Demo.tar.gz", "Adc0832-demo"},
                 {"x", "x"},
                 {".hidden", ""}};
    for (const auto& c : cases) EXPECT_EQ(boardlink::DefaultApplicationTitle(c.file), c.title) << c.file;
}

}  // namespace
