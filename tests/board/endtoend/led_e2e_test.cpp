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

TEST_F(LedDemo, Lpt2ReachesTheOtherBoardWithoutAModeWord) {
    board::Board second;
    port.attach(boardlink::Lpt2Address, &second);
    open(board::ModuleKind::Led);
    click("Lpt2");
    click("CheckBoxLed1");
    click("Button1");
    EXPECT_EQ(snap().leds, 0x00);
    // The byte reaches the second board's PPI, but no mode word ever did: port A is still an
    // input there and the LEDs stay dark, as on real boards.
    EXPECT_EQ(second.ppi().latch(board::Ppi8255::A), 0x02);
    EXPECT_EQ(second.snapshot(port.now()).leds, 0x00);
}

}  // namespace
