/*
 * Drives 595 shift registers and a 4017 counter through their pin setters in the order a driver
 * would toggle the lines. The tests check what the outputs show after each edge.
 */
#include <gtest/gtest.h>

#include "common/chips/rowcounter4017.h"
#include "common/chips/shiftregister595.h"

namespace {

using board::RowCounter4017;
using board::ShiftRegister595;

// Data is set before the clock rises, because the register shifts on the rising edge of SRCLK.
void Clock(ShiftRegister595& sr, bool bit) {
    sr.setSer(bit);
    sr.setSrclk(true);
    sr.setSrclk(false);
}

TEST(ShiftRegister595, PowerOnCleared) {
    ShiftRegister595 sr;
    EXPECT_EQ(sr.storage(), 0);
    EXPECT_EQ(sr.outputs(), 0);  // /OE released: outputs off
    EXPECT_FALSE(sr.serialOut());
}

TEST(ShiftRegister595, ShiftsMostSignificantFirstAndShowsOnlyAfterTheLatch) {
    ShiftRegister595 sr;
    sr.setOe(false);
    // 0xB4 goes in most significant bit first. The outputs stay 0 until the RCLK rising edge
    // copies the shifted byte to storage.
    for (int k = 7; k >= 0; --k) Clock(sr, 0xB4 >> k & 1);
    EXPECT_EQ(sr.outputs(), 0x00);
    sr.setRclk(true);
    EXPECT_EQ(sr.outputs(), 0xB4);
    sr.setRclk(false);
    Clock(sr, 1);
    EXPECT_EQ(sr.outputs(), 0xB4);  // held until the next latch edge
    // /OE high turns the outputs off but keeps storage.
    sr.setOe(true);
    EXPECT_EQ(sr.outputs(), 0x00);
    EXPECT_EQ(sr.storage(), 0xB4);
}

TEST(ShiftRegister595, TwoInCascadeTakeTheFirstByteIntoTheFarRegister) {
    ShiftRegister595 near, far;
    near.setOe(false);
    far.setOe(false);
    // The far register must sample near's serial out and shift before near shifts; otherwise it
    // would take near's new bit.
    auto clock = [&](bool bit) {
        far.setSer(near.serialOut());
        far.setSrclk(true);
        near.setSer(bit);
        near.setSrclk(true);
        far.setSrclk(false);
        near.setSrclk(false);
    };
    const std::uint16_t word = 0x1234;
    // After sixteen clocks the first byte, 0x34, sits in the far register and 0x12 in the near
    // one.
    for (int k = 7; k >= 0; --k) clock(word >> k & 1);   // low byte first
    for (int k = 15; k >= 8; --k) clock(word >> k & 1);  // then the high byte
    near.setRclk(true);
    far.setRclk(true);
    EXPECT_EQ(far.outputs() | near.outputs() << 8, 0x1234);
}

TEST(RowCounter4017, ResetSelectsOutputZeroAndEachClockTheNext) {
    RowCounter4017 counter;
    EXPECT_EQ(counter.output(), 0);
    // Ten outputs wrap: clock 10 gives 0 and clock 12 gives 2.
    for (int expected = 1; expected <= 12; ++expected) {
        counter.setClock(true);
        counter.setClock(false);
        EXPECT_EQ(counter.output(), expected % 10);
    }
    counter.setReset(true);
    EXPECT_EQ(counter.output(), 0);
    counter.setClock(true);  // ignored while reset is high
    EXPECT_EQ(counter.output(), 0);
    counter.setClock(false);
    counter.setReset(false);
    counter.setClock(true);
    EXPECT_EQ(counter.output(), 1);
}

}  // namespace
