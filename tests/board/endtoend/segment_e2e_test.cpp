#include "segment.h"

#include "endtoend.h"

namespace {

class SegmentDemo : public boardtest::EndToEnd<displays::segment::TForm7Segment> {};

constexpr std::uint8_t kCodes[4] = {0x06, 0x5B, 0x4F, 0x66};  // 1 2 3 4

TEST_F(SegmentDemo, EachDigitShowsOnlyItsOwnCode) {
    open(board::ModuleKind::SevenSegment);
    const char* fields[4] = {"MaskEdit7Segment1", "MaskEdit7Segment2", "MaskEdit7Segment3",
                             "MaskEdit7Segment4"};
    for (int k = 0; k < 4; ++k) type(fields[k], QString::number(k + 1));
    click("ButtonOK");
    tick(10);
    const auto segments = snap().segments;
    // A scan selects a digit while port A is blank, so a digit is lit only between its pattern
    // and the blanking write: one write cycle at Delay 1 of a 12-cycle scan, plus the 1 ms wait
    // for the next tick. No other pattern ever reaches it.
    const double cycle = 2e6 + 7e3;
    const double share = cycle / (12 * cycle + 1e6);
    for (int d = 0; d < 4; ++d)
        for (int s = 0; s < 8; ++s) {
            const double expected = (kCodes[d] >> s & 1) * share;
            EXPECT_NEAR(segments[d][s], expected, 0.02) << "digit " << d << " segment " << s;
            if (!(kCodes[d] >> s & 1)) EXPECT_EQ(segments[d][s], 0.0f) << "digit " << d << " segment " << s;
        }
    click("ButtonCancel");
    port.advance(std::chrono::milliseconds(200));
    for (const auto& digit : snap().segments)
        for (float b : digit) EXPECT_EQ(b, 0.0f);
}

}  // namespace
