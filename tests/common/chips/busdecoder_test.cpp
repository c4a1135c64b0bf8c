#include "common/chips/busdecoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using board::BoardPins;
using board::BusDecoder;
using board::PcPins;

struct Write {
    unsigned address;
    std::uint8_t data;
    friend bool operator==(const Write&, const Write&) = default;
};

void PrintTo(const Write& w, std::ostream* os) {
    *os << "write " << w.address << " 0x" << std::hex << int(w.data);
}

// Data pins: bits 0..1 address, bit 2 /RD, bit 3 /WR, bits 4..7 the high nibble.
struct WriteCase {
    std::string name;
    std::vector<PcPins> steps;
    std::uint8_t boardControl;  // the board's own pull on the control lines
    std::vector<Write> writes;
};

class BusDecoderWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(BusDecoderWrites, TakeTheByteOnTheRisingEdgeOfTheWriteStrobe) {
    const WriteCase& c = GetParam();
    BusDecoder decoder;
    std::vector<Write> writes;
    for (const PcPins& pins : c.steps) {
        if (decoder.drive(pins)) writes.push_back({decoder.address(), decoder.writeData(c.boardControl)});
        EXPECT_EQ(decoder.pins(), pins);
    }
    EXPECT_EQ(writes, c.writes);
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, BusDecoderWrites,
    ::testing::Values(
        WriteCase{"OneWriteCycle", {{0xAD, 0x05}, {0xA5, 0x05}, {0xAD, 0x05}}, 0x0F, {{1, 0xA5}}},
        WriteCase{"FallingEdgeTakesNothing", {{0x5E, 0x0A}, {0x56, 0x0A}}, 0x0F, {}},
        // Whatever the port held before the program started is not a write, even with /WR high.
        WriteCase{"FirstLevelsAreNoEdge", {{0xFF, 0x0F}}, 0x0F, {}},
        WriteCase{"FromIdleTheFirstPulseCounts", {{0x37, 0x00}, {0x3F, 0x00}}, 0x0F, {{3, 0x30}}},
        WriteCase{"WriteStrobeHeldHighTakesOnce",
                  {{0x44, 0x0F}, {0x4C, 0x0F}, {0x5C, 0x0F}, {0x6C, 0x0F}},
                  0x0F,
                  {{0, 0x4F}}},
        // D0..D3 are the control lines as both sides pull them: a line either side holds low reads 0.
        WriteCase{"BoardPullLowersTheLowNibble", {{0x06, 0x0F}, {0x0E, 0x0F}}, 0x0A, {{2, 0x0A}}},
        WriteCase{"AddressAndDataAsAtTheEdge",
                  {{0x14, 0x01}, {0x1C, 0x01}, {0x25, 0x02}, {0x2D, 0x03}, {0xF7, 0x0C}, {0xFF, 0x0C}},
                  0x0F,
                  {{0, 0x11}, {1, 0x23}, {3, 0xFC}}}),
    [](const auto& info) { return info.param.name; });

struct ReadCase {
    std::string name;
    PcPins pins;
    std::uint8_t value;  // what the PPI drives on D0..D7
    bool reading;
    BoardPins sensed;
};

class BusDecoderReads : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BusDecoderReads, PutTheRegisterOnTheCableOnlyInAReadCycle) {
    const ReadCase& c = GetParam();
    BusDecoder decoder;
    decoder.drive(c.pins);
    EXPECT_EQ(decoder.reading(), c.reading);
    const BoardPins sensed = decoder.sense(c.value);
    EXPECT_EQ(sensed.control, c.sensed.control);
    EXPECT_EQ(sensed.status, c.sensed.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cycles, BusDecoderReads,
    ::testing::Values(
        // D0..D3 on the control lines, D4..D6 on pins 13, 12, 10, D7 inverted on pin 11, nError high.
        ReadCase{"ReadCycle", {0x09, 0x0F}, 0x5A, true, {0x0A, 0xD8}},
        ReadCase{"BitSevenGoesOutInverted", {0x08, 0x0F}, 0x80, true, {0x00, 0x08}},
        ReadCase{"IdleReleasesEveryLine", {0x0C, 0x0F}, 0x00, false, {0x0F, 0xF8}},
        ReadCase{"WriteStrobeLowIsNoRead", {0x00, 0x0F}, 0x00, false, {0x0F, 0xF8}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
