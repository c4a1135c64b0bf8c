/*
 * Checks that the DC-input window copies the board's inputs into its four boxes when OK is
 * pressed.
 */
#include "inputs/dcin/dcin.h"

#include "tests/board/endtoend/endtoend.h"

namespace {

class DcinDemo : public boardtest::EndToEnd<inputs::dcin::TFormDcin> {};

TEST_F(DcinDemo, BoxesShowTheInputsOnOk) {
    open(board::ModuleKind::DcInputs);
    // Inputs are numbered from zero here, so inputs 1 and 2 show in EditIn2 and EditIn3.
    board.setDcInput(1, true, port.now());
    board.setDcInput(2, true, port.now());
    click("ButtonOK");
    EXPECT_EQ(QStringList({text("EditIn1"), text("EditIn2"), text("EditIn3"), text("EditIn4")}),
              QStringList({"0", "1", "1", "0"}));
}

}  // namespace
