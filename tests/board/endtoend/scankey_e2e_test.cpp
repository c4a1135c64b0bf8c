/*
 * Checks the keypad scanner: after Start, a key pressed on the board shows in the edit box within
 * three ticks.
 */
#include "inputs/scankey/scankey.h"

#include "tests/board/endtoend/endtoend.h"

namespace {

class ScankeyDemo : public boardtest::EndToEnd<inputs::scankey::TFormScankey> {};

// The box is cleared while '5' stays held, and twenty more ticks must not refill it, so a held key
// is reported only once; a new key after the release shows again.
TEST_F(ScankeyDemo, AKeyHeldDownIsTakenOnce) {
    open(board::ModuleKind::Keypad);
    click("ButtonStart");
    tick(3);
    EXPECT_EQ(text("EditScankey"), "");
    board.setKey('5', true, port.now());
    tick(3);
    EXPECT_EQ(text("EditScankey"), "5");
    find<QLineEdit>("EditScankey")->clear();
    tick(20);  // still held
    EXPECT_EQ(text("EditScankey"), "");
    board.setKey('5', false, port.now());
    tick(3);
    board.setKey('B', true, port.now());
    tick(3);
    EXPECT_EQ(text("EditScankey"), "B");
}

TEST_F(ScankeyDemo, EveryKeyByItsPlace) {
    open(board::ModuleKind::Keypad);
    click("ButtonStart");
    for (char key : std::string("123456789A0B")) {
        board.setKey(key, true, port.now());
        tick(3);
        EXPECT_EQ(text("EditScankey"), QString(QChar(key)));
        board.setKey(key, false, port.now());
        tick(3);
    }
}

}  // namespace
