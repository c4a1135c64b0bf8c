/*
 * Checks that the SSRAC window writes port A with the bit of each ticked switch cleared. It writes
 * only on ButtonOK, and writes again on every click even when the value has not changed.
 */
#include "outputs/ssrac/ssrac.h"

#include <gtest/gtest.h>

#include <QCheckBox>

#include "boardlink/bus/bus.h"
#include "tests/support/demotest.h"

namespace {

using outputs::ssrac::TFormSsrac;
using Trace = std::vector<std::string>;

class SsracDemo : public testsupport::DemoTest<TFormSsrac> {};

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
        // The boxes are reset with setChecked rather than clicks, so ticks from the case before
        // cannot carry over. L1 alone clears bit 0 (0xfe); L2 and L4 clear bits 1 and 3 (0xf5).
        for (QCheckBox* box : form->findChildren<QCheckBox*>()) box->setChecked(false);
        for (const char* name : c.checked) click(name);
        EXPECT_TRUE(traffic().empty()) << "ticking alone writes nothing";
        click("ButtonOK");
        EXPECT_EQ(traffic(), Trace{c.written});
    }
}

// A second click with nothing changed still writes the same value again.
TEST_F(SsracDemo, EveryClickWritesAgain) {
    click("CheckBoxL1");
    click("ButtonOK");
    click("ButtonOK");
    EXPECT_EQ(traffic(), (Trace{"write A 0xfe", "write A 0xfe"}));
}

}  // namespace
