#include "control.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "bus.h"
#include "demotest.h"
#include "modalbox.h"

namespace {

using motion::control::TFormControl;
using Trace = std::vector<std::string>;

class ControlDemo : public testsupport::DemoTest<TFormControl> {
protected:
    boardlink::MaskEdit* dac() const { return child<boardlink::MaskEdit>("MaskEditDac"); }
    testsupport::ModalBoxWatcher watcher;
};

TEST_F(ControlDemo, StartupIsTheModeWordOnly) {
    EXPECT_EQ(startup, Trace{"write control 0x80"});
    EXPECT_EQ(dac()->shownText(), "  0");
}

TEST_F(ControlDemo, StartWritesTheDirectionThenTheSpeed) {
    const struct {
        const char* direction;  // button clicked first, or none
        const char* dac;
        Trace written;
    } cases[] = {
        {"RadioButtonLeft", "255", {"write A 0x01", "write B 0xff"}},
        {"RadioButtonRight", "  0", {"write A 0x02", "write B 0x00"}},
        {"RadioButtonRight", "300", {"write A 0x02", "write B 0x2c"}},
        {"RadioButtonLeft", "256", {"write A 0x01", "write B 0x00"}},
        {"RadioButtonLeft", " 12", {"write A 0x01", "write B 0x0c"}},
    };
    for (const auto& c : cases) {
        click(c.direction);
        dac()->setShownText(QString::fromLatin1(c.dac));
        click("ButtonStart");
        EXPECT_EQ(traffic(), c.written) << c.direction << " " << c.dac;
    }
}

TEST_F(ControlDemo, StartWithNoDirectionStillSendsTheSpeed) {
    dac()->setShownText(QStringLiteral("128"));
    click("ButtonStart");
    click("ButtonStart");
    EXPECT_EQ(traffic(), (Trace{"write A 0x00", "write B 0x80", "write A 0x00", "write B 0x80"}));
}

TEST_F(ControlDemo, StopWritesOnlyPortA) {
    click("RadioButtonLeft");
    dac()->setShownText(QStringLiteral("200"));
    click("ButtonStart");
    traffic();
    click("ButtonStop");
    EXPECT_EQ(traffic(), Trace{"write A 0x00"});
    dac()->setShownText(QStringLiteral("   "));
    click("ButtonStop");
    EXPECT_EQ(traffic(), Trace{"write A 0x00"}) << "Stop does not read the Dac field";
    EXPECT_TRUE(watcher.boxes.empty());
}

TEST_F(ControlDemo, DacTextThatDoesNotConvertWritesNothing) {
    boardlink::SetApplicationTitle(QStringLiteral("Motorctl-demo"));
    click("RadioButtonRight");
    for (const char* text : {"   ", "25 "}) {
        dac()->setShownText(QString::fromLatin1(text));
        click("ButtonStart");
        EXPECT_TRUE(port.lines.empty()) << "neither port A nor port B: " << text;
        ASSERT_EQ(watcher.boxes.size(), 1u);
        EXPECT_EQ(watcher.boxes[0].text, QStringLiteral("'%1' is not a valid integer value.").arg(text));
        EXPECT_EQ(watcher.boxes[0].caption, "Motorctl-demo");
        watcher.boxes.clear();
    }
    boardlink::SetApplicationTitle(QString());
}

TEST_F(ControlDemo, Lpt2MovesBothWritesWithoutAModeWord) {
    click("RadioButtonLpt2");
    click("ButtonStart");
    ASSERT_EQ(port.lines.size(), 18u);
    EXPECT_EQ(port.lines[0], "out 0x278 0x0c");  // port A
    EXPECT_EQ(port.lines[9], "out 0x278 0x0d");  // port B
}

TEST_F(ControlDemo, ControlsAsDesigned) {
    EXPECT_EQ(form->objectName(), "FormControl");
    EXPECT_EQ(form->windowTitle(), "MOTOR CONTROL");
    EXPECT_EQ(child<QGroupBox>("GroupBoxPort")->geometry(), QRect(105, 15, 80, 120));
    EXPECT_EQ(child("RadioButtonLpt2")->geometry(), QRect(15, 45, 46, 15));
    EXPECT_EQ(child("MaskEditDelay")->geometry(), QRect(15, 89, 53, 21));
    EXPECT_EQ(dac()->geometry(), QRect(15, 23, 46, 21));
    EXPECT_EQ(dac()->maxLength(), 3);
    EXPECT_EQ(child<QLabel>("LabelDac")->text(), "Dac");
    EXPECT_EQ(child("LabelDac")->geometry(), QRect(67, 30, 20, 13));
    EXPECT_EQ(child("RadioButtonLeft")->geometry(), QRect(15, 52, 39, 16));
    EXPECT_EQ(child("RadioButtonRight")->geometry(), QRect(15, 74, 46, 16));
    EXPECT_EQ(child("ButtonStart")->geometry(), QRect(15, 104, 70, 23));
    EXPECT_EQ(child("ButtonStop")->geometry(), QRect(15, 134, 70, 23));
    EXPECT_EQ(tabChain("RadioButtonLpt1", 8).join(' '),
              "RadioButtonLpt1 RadioButtonLpt2 MaskEditDelay RadioButtonLeft RadioButtonRight MaskEditDac "
              "ButtonStart ButtonStop");
}

}  // namespace
