#include "outputs/led/led.h"

#include "tests/board/endtoend/endtoend.h"

namespace {

class LedDemo : public boardtest::EndToEnd<outputs::led::TFormLed> {};

TEST_F(LedDemo, LedZeroAndThreeLight) {
    open(board::ModuleKind::Led);
    EXPECT_EQ(snap().modeWord, 0x80);
    click("CheckBoxLed0");
    click("CheckBoxLed3");
    EXPECT_EQ(snap().leds, 0x00);  // ticking alone changes nothing on the board
    click("Button1");
    EXPECT_EQ(snap().leds, 0x09);
    click("CheckBoxLed0");
    click("CheckBoxLed7");
    click("Button1");
    EXPECT_EQ(snap().leds, 0x88);
}

TEST_F(LedDemo, Lpt2LightsTheOtherBoardsLeds) {
    board::Board second;
    port.attach(boardlink::Lpt2Address, &second);
    open(board::ModuleKind::Led);
    second.select(board::ModuleKind::Led, port.now());
    click("Lpt2");
    EXPECT_EQ(second.snapshot(port.now()).modeWord, 0x9b) << "picking LPT2 alone sends nothing";
    click("CheckBoxLed1");
    click("Button1");
    // The first OK on LPT2 gives its PPI the program's mode word, then the byte: LED1 lights there,
    // and no warning says a write drove nothing.
    const board::Snapshot there = second.snapshot(port.now());
    EXPECT_EQ(there.modeWord, 0x80);
    EXPECT_EQ(there.leds, 0x02);
    EXPECT_TRUE(there.warnings.empty());
    EXPECT_EQ(snap().leds, 0x00);
    click("Lpt1");
    click("Button1");
    EXPECT_EQ(snap().leds, 0x02);
    EXPECT_EQ(second.snapshot(port.now()).leds, 0x02);
}

// The board's advice for a write that drives nothing since power-on, taken: the board restarted
// under the running program, and the program started again sends its mode word to LPT2 too.
TEST_F(LedDemo, RestartedProgramSetsUpARestartedBoardOnLpt2) {
    board::Board second;
    port.attach(boardlink::Lpt2Address, &second);
    open(board::ModuleKind::Led);
    second.select(board::ModuleKind::Led, port.now());
    click("Lpt2");
    click("CheckBoxLed1");
    click("Button1");
    second.reset(port.now());
    click("Button1");
    ASSERT_EQ(second.snapshot(port.now()).warnings.size(), 1u);
    EXPECT_NE(
        second.snapshot(port.now()).warnings[0].text.find("restart the program so it sends its mode word"),
        std::string::npos);
    open(board::ModuleKind::Led);  // the program again, as its user starts it
    click("Lpt2");
    click("CheckBoxLed1");
    click("Button1");
    EXPECT_EQ(second.snapshot(port.now()).leds, 0x02);
}

}  // namespace
