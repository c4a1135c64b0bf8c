#include "common/chips/adc0832.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using board::Adc0832;

// A master that selects the chip, clocks in the start bit, SGL and ODD, and then samples DO after
// each of the following falling edges.
std::vector<int> Conversation(Adc0832& adc, bool single, bool odd, int samples, int leadingZeros = 0) {
    adc.setCs(false);
    std::vector<int> bits;
    for (int i = 0; i < leadingZeros; ++i) adc.setDi(false), adc.setClk(true), adc.setClk(false);
    for (bool di : {true, single, odd}) {
        adc.setDi(di);
        adc.setClk(true);
        adc.setClk(false);
    }
    bits.push_back(adc.dout());  // after the falling edge that follows ODD: the null bit
    for (int i = 0; i < samples; ++i) {
        adc.setClk(true);
        adc.setClk(false);
        bits.push_back(adc.dout());
    }
    return bits;
}

std::vector<int> Bits(std::uint8_t v, bool lsbRepeat) {
    std::vector<int> bits;
    for (int k = 7; k >= 0; --k) bits.push_back(v >> k & 1);
    if (lsbRepeat)
        for (int k = 1; k <= 7; ++k) bits.push_back(v >> k & 1);
    return bits;
}

TEST(Adc0832, PowerOnDeselectedWithDoFloatingHigh) {
    Adc0832 adc;
    EXPECT_FALSE(adc.doutDriven());
    EXPECT_TRUE(adc.dout());
    EXPECT_EQ(adc.input(0), 0.0);
    EXPECT_EQ(adc.input(1), 0.0);
}

TEST(Adc0832, ConversationForEitherChannel) {
    const struct {
        double ch0, ch1;
        std::uint8_t code0, code1;
    } cases[] = {
        {0.0, 5.0, 0x00, 0xFF},
        {5.0 * 0xA5 / 255, 5.0 * 0x5A / 255, 0xA5, 0x5A},
        {2.5, 1.0, 128, 51},  // round(127.5) and 51
        {6.0, -1.0, 0xFF, 0x00},
    };
    for (const auto& c : cases) {
        Adc0832 adc;
        adc.setInput(0, c.ch0);
        adc.setInput(1, c.ch1);
        for (int channel : {0, 1}) {
            const std::uint8_t code = channel ? c.code1 : c.code0;
            auto bits = Conversation(adc, true, channel == 1, 18);
            EXPECT_EQ(bits[0], 0) << "null bit";
            std::vector<int> expected = Bits(code, true);
            expected.insert(expected.end(), 3, 0);  // then 0 until /CS rises
            EXPECT_EQ(std::vector<int>(bits.begin() + 1, bits.end()), expected)
                << channel << " " << int(code);
            adc.setCs(true);
        }
    }
}

TEST(Adc0832, LeadingZerosBeforeTheStartBitAreIgnored) {
    Adc0832 adc;
    adc.setInput(1, 5.0 * 0x3C / 255);
    auto bits = Conversation(adc, true, true, 8, 3);
    EXPECT_EQ(std::vector<int>(bits.begin() + 1, bits.end()), Bits(0x3C, false));
}

TEST(Adc0832, CsHighEndsTheConversationAndFloatsDo) {
    Adc0832 adc;
    adc.setInput(0, 0.0);
    Conversation(adc, true, false, 3);
    EXPECT_TRUE(adc.doutDriven());
    EXPECT_FALSE(adc.dout());
    adc.setCs(true);
    EXPECT_FALSE(adc.doutDriven());
    EXPECT_TRUE(adc.dout());
    adc.setClk(true);
    adc.setClk(false);
    EXPECT_TRUE(adc.dout());
    // A new conversation starts from the start bit again.
    adc.setInput(0, 5.0);
    auto bits = Conversation(adc, true, false, 8);
    EXPECT_EQ(std::vector<int>(bits.begin() + 1, bits.end()), Bits(0xFF, false));
}

TEST(Adc0832, SampleIsHeldThroughASlowConversation) {
    Adc0832 adc;
    adc.setInput(0, 5.0);
    adc.setCs(false);
    for (bool di : {true, true, false}) adc.setDi(di), adc.setClk(true), adc.setClk(false);
    adc.setInput(0, 0.0);  // the knob turns after the sample was taken
    adc.setClk(true);
    adc.setClk(false);
    EXPECT_TRUE(adc.dout());  // D7 of 0xFF
}

TEST(Adc0832, DifferentialNegativeReadsZero) {
    Adc0832 adc;
    adc.setInput(0, 3.0);
    adc.setInput(1, 1.0);
    EXPECT_EQ(adc.convert(false, false), 102);  // CH0 - CH1 = 2 V
    EXPECT_EQ(adc.convert(false, true), 0);     // CH1 - CH0 < 0
}

}  // namespace
