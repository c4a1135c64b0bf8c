/*
 * Starts the DIP-switch window's polling and flips switches between timer ticks, checking that the
 * four boxes follow. It then stops polling and checks that a later change no longer shows.
 */
#include "inputs/dipsw/dipsw.h"

#include "tests/board/endtoend/endtoend.h"

namespace {

class DipswDemo : public boardtest::EndToEnd<inputs::dipsw::TFormDipswitch> {};

TEST_F(DipswDemo, BoxesShowTheSwitches) {
    open(board::ModuleKind::DipSwitches);
    // Switch indices start at zero, so switches 0 and 3 land in EditDipsw1 and EditDipsw4.
    board.setDipSwitch(0, true, port.now());
    board.setDipSwitch(3, true, port.now());
    click("ButtonStart");
    tick();
    EXPECT_EQ(QStringList({text("EditDipsw1"), text("EditDipsw2"), text("EditDipsw3"), text("EditDipsw4")}),
              QStringList({"1", "0", "0", "1"}));
    board.setDipSwitch(0, false, port.now());
    board.setDipSwitch(1, true, port.now());
    tick();
    EXPECT_EQ(QStringList({text("EditDipsw1"), text("EditDipsw2"), text("EditDipsw3"), text("EditDipsw4")}),
              QStringList({"0", "1", "0", "1"}));
    click("ButtonStop");
    board.setDipSwitch(2, true, port.now());
    // Timer1 is stopped, so tick() neither advances time nor calls the handler.
    tick();
    EXPECT_EQ(text("EditDipsw3"), "0");  // stopped: no more reads
}

}  // namespace
