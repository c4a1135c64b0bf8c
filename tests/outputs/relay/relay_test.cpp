/*
 * Ticking CheckBoxRelay writes nothing by itself. Each ButtonOK click writes port A once: 0x10
 * (bit four) while the box is ticked and 0x00 while it is not.
 */
#include "outputs/relay/relay.h"

#include <gtest/gtest.h>

#include "boardlink/bus/bus.h"
#include "tests/support/demotest.h"

namespace {

using outputs::relay::TFormRelay;
using Trace = std::vector<std::string>;

class RelayDemo : public testsupport::DemoTest<TFormRelay> {};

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

}  // namespace
