/*
 * Checks the DIP-switch window, which reads port C on each tick of a 10 ms timer rather than on a
 * click. Each Timer1Timer call must make exactly one port C read and show bits 4 to 7 in four
 * boxes, with EditDipsw1 holding bit 4. Start and Stop only run and halt that timer and never
 * touch the port. The fake port returns the fixture's `switches` byte for port C and 0xFF for
 * every other register.
 */
#include "inputs/dipsw/dipsw.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "boardlink/bus/bus.h"
#include "boardlink/bus/inputread.h"
#include "tests/support/demotest.h"
#include "tests/support/modalbox.h"

namespace {

using inputs::dipsw::TFormDipswitch;
using Trace = std::vector<std::string>;

class DipswDemo : public testsupport::DemoTest<TFormDipswitch> {
protected:
    void SetUp() override {
        DemoTest::SetUp();
        port.onRegisterRead = [this](unsigned reg) -> std::uint8_t {
            return reg == boardlink::PortC ? switches : 0xFF;
        };
    }
    QString shown() const {
        QStringList texts;
        // Builds the names EditDipsw1 to EditDipsw4 in order, so the joined text starts with bit
        // 4.
        for (int k = 1; k <= 4; ++k)
            texts << child<QLineEdit>(qPrintable(QStringLiteral("EditDipsw%1").arg(k)))->text();
        return texts.join(' ');
    }

    std::uint8_t switches = 0xFF;  // what the board drives on port C
};

TEST_F(DipswDemo, BoxesStartEmptyWithTheTimerAtTenMs) {
    EXPECT_EQ(shown(), "   ");
    EXPECT_EQ(form->Timer1()->interval(), 10);
}

TEST_F(DipswDemo, EachTickReadsPortCOnceAndShowsBitsFourToSeven) {
    // 0x10 sets only bit 4, so only the first box shows 1. 0xFF shows four ones, and 0x0F shows
    // none because the low nibble is ignored.
    const struct {
        std::uint8_t driven;
        const char* read;
        const char* shown;
    } cases[] = {
        {0xA0, "read C 0xa0", "0 1 0 1"}, {0x0F, "read C 0x0f", "0 0 0 0"}, {0x50, "read C 0x50", "1 0 1 0"},
        {0xFF, "read C 0xff", "1 1 1 1"}, {0x10, "read C 0x10", "1 0 0 0"},
    };
    for (const auto& c : cases) {
        switches = c.driven;
        // Calls the slot directly instead of waiting for the timer, so each call is exactly one
        // tick.
        form->Timer1Timer();
        EXPECT_EQ(traffic(), Trace{c.read});
        EXPECT_EQ(shown(), c.shown) << c.read;
        EXPECT_EQ(boardlink::ReadValue, c.driven);
    }
}

TEST_F(DipswDemo, StartAndStopOnlyRunTheTimer) {
    // Stop on a timer that is not running leaves it stopped.
    click("ButtonStop");
    EXPECT_FALSE(form->Timer1()->isActive());
    click("ButtonStart");
    ASSERT_TRUE(form->Timer1()->isActive());
    // The id is the same after a second Start, which shows the running timer was not stopped and
    // started again.
    const int running = form->Timer1()->timerId();
    click("ButtonStart");
    EXPECT_EQ(form->Timer1()->timerId(), running) << "a running timer is not restarted";
    switches = 0xA0;
    form->Timer1Timer();
    click("ButtonStop");
    EXPECT_FALSE(form->Timer1()->isActive());
    EXPECT_EQ(shown(), "0 1 0 1") << "Stop keeps the last texts";
    EXPECT_EQ(traffic(), Trace{"read C 0xa0"}) << "the buttons touch no port";
}

TEST_F(DipswDemo, DisabledFirstBoxIsUpdatedToo) {
    // The first box is disabled for input, yet each tick still writes its text.
    EXPECT_FALSE(child<QLineEdit>("EditDipsw1")->isEnabled());
    switches = 0x10;
    form->Timer1Timer();
    EXPECT_EQ(child<QLineEdit>("EditDipsw1")->text(), "1");
}

TEST_F(DipswDemo, EditedDelayTakesEffectWithoutTraffic) {
    testsupport::ModalBoxWatcher watcher;  // the text on the way, "2 ", does not convert
    auto* delay = child<boardlink::MaskEdit>("MaskEditDelay");
    delay->setFocus();
    delay->selectAll();
    QTest::keyClicks(delay, "25");
    EXPECT_EQ(boardlink::DelayTime, 25);
    // Editing Delay only sets boardlink::DelayTime; not even one raw access appears.
    EXPECT_TRUE(port.lines.empty());
}

}  // namespace
