/*
 * Exercises the LCD window: pressing OK must write the two default lines and leave the display,
 * cursor and blink on, with the cursor after the text. The second test replays the start sequence
 * at Delay 0 on a freshly plugged LCD and expects the same result without warnings.
 */
#include "displays/lcd/lcd.h"

#include "tests/board/endtoend/endtoend.h"

namespace {

using namespace std::chrono_literals;

class LcdDemo : public boardtest::EndToEnd<displays::lcd::TFormLcd> {
protected:
    void expectDefaultTextWithBlinkingCursor() {
        const auto lcd = snap().lcd;
        EXPECT_EQ(lcd.lines[0], "QORVEL VANTIX-5 ");
        EXPECT_EQ(lcd.lines[1], "Vesper Example  ");
        EXPECT_TRUE(lcd.displayOn);
        EXPECT_TRUE(lcd.cursorOn);
        EXPECT_TRUE(lcd.blinkOn);
        EXPECT_EQ(lcd.cursorLine, 1);
        EXPECT_EQ(lcd.cursorColumn, 14);
        const bool phase = lcd.blinkPhase;
        port.advance(400ms);
        EXPECT_NE(snap().lcd.blinkPhase, phase);
    }
};

TEST_F(LcdDemo, ShowsBothLinesWithABlinkingCursorAfterOk) {
    open(board::ModuleKind::Lcd);
    auto lcd = snap().lcd;
    EXPECT_EQ(lcd.lines[0], std::string(16, ' '));
    EXPECT_TRUE(lcd.displayOn);
    EXPECT_EQ(lcd.cursorLine, 0);
    EXPECT_EQ(lcd.cursorColumn, 0);
    click("ButtonOk");
    expectDefaultTextWithBlinkingCursor();
    EXPECT_TRUE(snap().warnings.empty());
}

TEST_F(LcdDemo, InitialisesAtDelayZero) {
    open(board::ModuleKind::Lcd);
    // A fresh LCD, and the program's start sequence run again at Delay 0.
    plug(board::ModuleKind::Led);
    plug(board::ModuleKind::Lcd);
    type("MaskEditDelay", "00");
    form->FormCreate();
    click("ButtonOk");
    expectDefaultTextWithBlinkingCursor();
    EXPECT_TRUE(snap().warnings.empty()) << snap().warnings.front().text;
}

}  // namespace
