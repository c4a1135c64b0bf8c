/*
 * Drives the ADC demo window against the in-process board: after Start, it sets both knob
 * voltages, runs one timer tick, and expects the two boxes to show the 8-bit codes.
 */
#include "inputs/adc0832/adc0832.h"

#include "tests/board/endtoend/endtoend.h"

namespace {

class Adc0832Demo : public boardtest::EndToEnd<inputs::adc0832::TFormAdc0832> {};

TEST_F(Adc0832Demo, BoxesShowTheKnobs) {
    open(board::ModuleKind::Adc);
    // Each code c becomes 5.0*c/255 volts, so 0xA5 is about 3.24 V and must read back as 165.
    const struct { int ch0, ch1; } cases[] = {{0xA5, 0x5A}, {0, 255}, {255, 1}, {128, 127}};
    click("ButtonStart");
    for (const auto& c : cases) {
        board.setKnob(0, 5.0 * c.ch0 / 255, port.now());
        board.setKnob(1, 5.0 * c.ch1 / 255, port.now());
        tick();
        EXPECT_EQ(text("EditCh0"), QString::number(c.ch0));
        EXPECT_EQ(text("EditCh1"), QString::number(c.ch1));
    }
}

}  // namespace
