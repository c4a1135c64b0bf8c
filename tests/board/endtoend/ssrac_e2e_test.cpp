/*
 * Checks the solid-state switch window: after OK, the board's four switches must match the checked
 * boxes. Clicking a box again unchecks it, so L1 turns off in the second round.
 */
#include "outputs/ssrac/ssrac.h"

#include "tests/board/endtoend/endtoend.h"

namespace {

class SsracDemo : public boardtest::EndToEnd<outputs::ssrac::TFormSsrac> {};

TEST_F(SsracDemo, CheckedSwitchesTurnOn) {
    open(board::ModuleKind::SsrSwitches);
    click("CheckBoxL1");
    click("ButtonOK");
    EXPECT_EQ(snap().switches, (std::array<bool, 4>{true, false, false, false}));
    click("CheckBoxL1");
    click("CheckBoxL3");
    click("CheckBoxL4");
    click("ButtonOK");
    EXPECT_EQ(snap().switches, (std::array<bool, 4>{false, false, true, true}));
}

}  // namespace
