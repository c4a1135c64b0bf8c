/*
 * Ticks the relay box and presses OK twice; the board's relay must switch on and then off again,
 * following the box.
 */
#include "outputs/relay/relay.h"

#include "tests/board/endtoend/endtoend.h"

namespace {

class RelayDemo : public boardtest::EndToEnd<outputs::relay::TFormRelay> {};

TEST_F(RelayDemo, RelayFollowsItsBox) {
    open(board::ModuleKind::Relay);
    EXPECT_FALSE(snap().relay);
    click("CheckBoxRelay");
    click("ButtonOK");
    EXPECT_TRUE(snap().relay);
    click("CheckBoxRelay");
    click("ButtonOK");
    EXPECT_FALSE(snap().relay);
}

}  // namespace
