/*
 * Checks the motor-control window. Start writes a direction code to port A, then the low eight
 * bits of the Dac field to port B, and Stop writes 0x00 to port A alone. Dac text that does not
 * convert to an integer raises a message box, which the fixture's ModalBoxWatcher records, and
 * neither port is written.
 */
#include "motion/control/control.h"

#include <gtest/gtest.h>

#include "boardlink/bus/bus.h"
#include "tests/support/demotest.h"
#include "tests/support/modalbox.h"

namespace {

using motion::control::TFormControl;
using Trace = std::vector<std::string>;

class ControlDemo : public testsupport::DemoTest<TFormControl> {
protected:
    boardlink::MaskEdit* dac() const { return child<boardlink::MaskEdit>("MaskEditDac"); }
    testsupport::ModalBoxWatcher watcher;
};

TEST_F(ControlDemo, StartWritesTheDirectionThenTheSpeed) {
    // Only the low eight bits are sent: 300 is 0x12c and goes out as 0x2c, and 256 goes out as
    // 0x00. Left writes 0x01 to port A and Right writes 0x02.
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
    // With no direction checked, port A gets 0x00, and each Start repeats both writes.
    EXPECT_EQ(traffic(), (Trace{"write A 0x00", "write B 0x80", "write A 0x00", "write B 0x80"}));
}

TEST_F(ControlDemo, StopWritesOnlyPortA) {
    click("RadioButtonLeft");
    dac()->setShownText(QStringLiteral("200"));
    click("ButtonStart");
    // Empties the trace of the Start writes so that only Stop's writes are compared.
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
    // Port A stays untouched too, so the Dac text is converted before either write.
    for (const char* text : {"   ", "25 "}) {
        dac()->setShownText(QString::fromLatin1(text));
        click("ButtonStart");
        EXPECT_TRUE(port.lines.empty()) << "neither port A nor port B: " << text;
        ASSERT_EQ(watcher.boxes.size(), 1u);
        EXPECT_EQ(watcher.boxes[0].text, QStringLiteral("'%1' is not a valid integer value.").arg(text));
        EXPECT_EQ(watcher.boxes[0].caption, "Motorctl-demo");
        watcher.boxes.clear();
    }
    // Resets the title so that later tests start without it.
    boardlink::SetApplicationTitle(QString());
}

}  // namespace
