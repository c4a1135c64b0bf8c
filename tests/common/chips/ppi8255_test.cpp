/*
 * Exercises the 8255 model through write and read at register addresses 0 to 3. Address 3 takes
 * mode words and port C bit set/reset words, and outputMask and latch expose the resulting state.
 * read takes the pins' levels, so an input port reads the pins and an output port reads its latch.
 */
#include "common/chips/ppi8255.h"

#include <gtest/gtest.h>

namespace {

using board::Ppi8255;
using Pins = std::array<std::uint8_t, 3>;
// Undriven pins read high.
constexpr Pins kFloating = {0xFF, 0xFF, 0xFF};

TEST(Ppi8255, PowerOnEveryPortAnInputReadingUndrivenOnes) {
    Ppi8255 ppi;
    // 0x9B sets every port to input.
    EXPECT_EQ(ppi.modeWord(), 0x9B);
    for (auto p : {Ppi8255::A, Ppi8255::B, Ppi8255::C}) {
        EXPECT_EQ(ppi.outputMask(p), 0x00);
        EXPECT_EQ(ppi.latch(p), 0x00);
        EXPECT_EQ(ppi.read(p, kFloating), 0xFF);
    }
}

TEST(Ppi8255, ModeWordClearsTheLatchesEveryTime) {
    Ppi8255 ppi;
    EXPECT_EQ(ppi.write(3, 0x80), Ppi8255::WriteResult::ModeSet);
    ppi.write(0, 0x55);
    ppi.write(1, 0xAA);
    ppi.write(2, 0x0F);
    EXPECT_EQ(ppi.read(0, kFloating), 0x55);  // an output port reads its latch, not its pins
    // Writing a mode word clears all latches, even when it repeats the current mode.
    ppi.write(3, 0x80);                       // the same word again
    EXPECT_EQ(ppi.latch(Ppi8255::A), 0x00);
    EXPECT_EQ(ppi.latch(Ppi8255::B), 0x00);
    EXPECT_EQ(ppi.latch(Ppi8255::C), 0x00);
}

TEST(Ppi8255, DirectionsFromTheModeWord) {
    const struct {
        std::uint8_t mode;
        std::uint8_t a, b, c;
    } cases[] = {
        {0x80, 0xFF, 0xFF, 0xFF}, {0x88, 0xFF, 0xFF, 0x0F}, {0x89, 0xFF, 0xFF, 0x00},
        {0x92, 0x00, 0x00, 0xFF}, {0x81, 0xFF, 0xFF, 0xF0}, {0x9B, 0x00, 0x00, 0x00},
    };
    for (const auto& c : cases) {
        Ppi8255 ppi;
        ppi.write(3, c.mode);
        EXPECT_EQ(ppi.outputMask(Ppi8255::A), c.a) << std::hex << int(c.mode);
        EXPECT_EQ(ppi.outputMask(Ppi8255::B), c.b) << std::hex << int(c.mode);
        EXPECT_EQ(ppi.outputMask(Ppi8255::C), c.c) << std::hex << int(c.mode);
    }
}

TEST(Ppi8255, PortCMixedHalvesReadLatchAndPins) {
    Ppi8255 ppi;
    ppi.write(3, 0x88);  // C upper in, C lower out
    ppi.write(2, 0x5A);
    // The low nibble A comes from the latch 0x5A and the high nibble 3 from the pins 0x3C, giving
    // 0x3A.
    EXPECT_EQ(ppi.read(2, {0xFF, 0xFF, 0x3C}), 0x3A);
    EXPECT_EQ(ppi.read(2, kFloating), 0xFA);
}

TEST(Ppi8255, BitSetResetOnPortC) {
    Ppi8255 ppi;
    ppi.write(3, 0x80);
    // With bit 7 clear, bits 1 to 3 pick the bit and bit 0 sets or clears it: 0x07 sets bit 3,
    // 0x06 clears it, and 0x0F sets bit 7.
    EXPECT_EQ(ppi.write(3, 0x07), Ppi8255::WriteResult::BitSetReset);  // set bit 3
    EXPECT_EQ(ppi.latch(Ppi8255::C), 0x08);
    ppi.write(3, 0x0F);  // set bit 7
    ppi.write(3, 0x06);  // reset bit 3
    EXPECT_EQ(ppi.latch(Ppi8255::C), 0x80);
    EXPECT_EQ(ppi.latch(Ppi8255::A), 0x00);
}

TEST(Ppi8255, ModesOneAndTwoAreFlaggedAndRunAsModeZero) {
    // Each of these words is reported as ModeNotZero, yet port A still latches and reads back as
    // in mode 0.
    for (std::uint8_t word : {0xA0, 0xC0, 0x84, 0xE4}) {
        Ppi8255 ppi;
        EXPECT_EQ(ppi.write(3, word), Ppi8255::WriteResult::ModeNotZero) << std::hex << int(word);
        ppi.write(0, 0x12);
        EXPECT_EQ(ppi.read(0, kFloating), 0x12);
    }
    Ppi8255 ppi;
    EXPECT_EQ(ppi.write(3, 0x9B), Ppi8255::WriteResult::ModeSet);
}

TEST(Ppi8255, ControlRegisterIsNotReadable) {
    Ppi8255 ppi;
    ppi.write(3, 0x80);
    // The control register reads as 0xFF.
    EXPECT_EQ(ppi.read(3, kFloating), 0xFF);
}

}  // namespace
