/*
 * Checks the digital-input window: a fake port answers reads of port C with the fixture's `inputs`
 * byte and every other register with 0xFF. Each OK click must make exactly one port C read and
 * show its bits 4 to 7 in the four boxes. The tests compare the register-level trace from
 * traffic(), which each call empties, and in one case the raw accesses in port.lines.
 */
#include "inputs/dcin/dcin.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "boardlink/bus/bus.h"
#include "boardlink/bus/inputread.h"
#include "tests/support/demotest.h"
#include "tests/support/modalbox.h"

namespace {

using inputs::dcin::TFormDcin;
using Trace = std::vector<std::string>;

class DcinDemo : public testsupport::DemoTest<TFormDcin> {
protected:
    void SetUp() override {
        DemoTest::SetUp();
        // Installed after the base SetUp. The lambda reads `inputs` when it is called, so a test
        // can change the driven byte between clicks.
        port.onRegisterRead = [this](unsigned reg) -> std::uint8_t {
            return reg == boardlink::PortC ? inputs : 0xFF;
        };
    }
    QString shown() const {
        QStringList texts;
        for (const char* name : {"EditIn1", "EditIn2", "EditIn3", "EditIn4"})
            texts << child<QLineEdit>(name)->text();
        // Four empty boxes join to three spaces, which is what BoxesStartEmpty compares against.
        return texts.join(' ');
    }

    std::uint8_t inputs = 0xFF;  // what the board drives on port C
};

TEST_F(DcinDemo, BoxesStartEmpty) {
    EXPECT_EQ(shown(), "   ");
}

TEST_F(DcinDemo, EachOkReadsPortCOnceAndShowsBitsFourToSeven) {
    // Each box shows one bit, EditIn1 bit 4 up to EditIn4 bit 7. 0x50 has bits 4 and 6 set, so it
    // shows "1 0 1 0"; 0x0F sets none of them and shows all zeros.
    const struct {
        std::uint8_t driven;
        const char* read;
        const char* shown;
    } cases[] = {
        {0x50, "read C 0x50", "1 0 1 0"}, {0xA0, "read C 0xa0", "0 1 0 1"}, {0x0F, "read C 0x0f", "0 0 0 0"},
        {0xF0, "read C 0xf0", "1 1 1 1"}, {0x80, "read C 0x80", "0 0 0 1"},
    };
    for (const auto& c : cases) {
        inputs = c.driven;
        click("ButtonOK");
        EXPECT_EQ(traffic(), Trace{c.read});
        EXPECT_EQ(shown(), c.shown) << c.read;
        // boardlink::ReadValue must hold the whole byte read, low nibble included.
        EXPECT_EQ(boardlink::ReadValue, c.driven);
    }
}

TEST_F(DcinDemo, BoxesHoldTheLastReadUntilTheNextClick) {
    inputs = 0x50;
    click("ButtonOK");
    child<QLineEdit>("EditIn2")->setText("x");
    // Changing the driven byte without a click must not touch the boxes, and the typed "x" stays
    // until the next read overwrites it.
    inputs = 0x00;
    EXPECT_EQ(shown(), "1 x 1 0");
    click("ButtonOK");
    EXPECT_EQ(shown(), "0 0 0 0");
}

TEST_F(DcinDemo, ReadCycleIsUnpacedWhateverTheDelay) {
    testsupport::ModalBoxWatcher watcher;  // the text on the way, "9 ", does not convert
    auto* delay = child<boardlink::MaskEdit>("MaskEditDelay");
    delay->setFocus();
    delay->selectAll();
    QTest::keyClicks(delay, "99");
    EXPECT_EQ(boardlink::DelayTime, 99);
    inputs = 0xA5;
    // With Delay at 99 the raw trace below still holds no sleep line, so this read cycle is not
    // paced by DelayTime.
    click("ButtonOK");
    // The PPI drives 0x5 onto the control lines, read back in register polarity (0x0e), and 0xa on
    // status bits 4 to 7.
    EXPECT_EQ(port.lines, (Trace{"out 0x378 0x0e", "in 0x378 0x0e", "out 0x378 0x0a", "out 0x37a 0x04",
                                 "in 0x37a 0x0e", "in 0x379 0xaf", "out 0x378 0x0e"}));
}

}  // namespace
