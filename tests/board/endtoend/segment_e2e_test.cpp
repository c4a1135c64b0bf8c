#include "displays/segment/segment.h"

#include <sstream>

#include "board/host/controlprotocol.h"
#include "board/host/hostedboard.h"
#include "tests/board/endtoend/endtoend.h"

namespace {

using namespace std::chrono_literals;

class SegmentDemo : public boardtest::EndToEnd<displays::segment::TForm7Segment> {
protected:
    void typeAndStart(const char* digits) {
        const char* fields[4] = {"MaskEdit7Segment1", "MaskEdit7Segment2", "MaskEdit7Segment3",
                                 "MaskEdit7Segment4"};
        for (int k = 0; k < 4; ++k) type(fields[k], QString(QChar::fromLatin1(digits[k])));
        click("ButtonOK");
    }
};

constexpr std::uint8_t kCodes[4] = {0x06, 0x5B, 0x4F, 0x66};  // 1 2 3 4

TEST_F(SegmentDemo, EachDigitShowsOnlyItsOwnCode) {
    open(board::ModuleKind::SevenSegment);
    typeAndStart("1234");
    tick(40);  // a second: the eye's half second is all scan
    const auto segments = snap().segments;
    // A scan selects a digit while port A is blank, so a digit is lit only between its pattern
    // and the blanking write: one write cycle at Delay 1 of a 12-cycle scan, plus the 1 ms wait
    // for the next tick. No other pattern ever reaches it.
    const double cycle = 2e6 + 7e3;
    const double share = cycle / (12 * cycle + 1e6);
    for (int d = 0; d < 4; ++d) {
        unsigned lit = 0;
        for (int s = 0; s < 8; ++s) {
            const bool own = kCodes[d] >> s & 1;
            if (own)
                EXPECT_NEAR(segments[d][s].onFraction, share, 0.005) << "digit " << d << " segment " << s;
            else
                EXPECT_EQ(segments[d][s].onFraction, 0.0f) << "digit " << d << " segment " << s;
            lit |= segments[d][s].lit ? 1u << s : 0u;
        }
        EXPECT_EQ(lit, kCodes[d]) << "digit " << d;
    }
    click("ButtonCancel");
    port.advance(600ms);
    for (const auto& digit : snap().segments)
        for (const board::Lamp& s : digit) EXPECT_EQ(s.onFraction, 0.0f);
}

TEST_F(SegmentDemo, StateReadsTheTypedDigitsAndTheirOnTime) {
    board::host::HostedBoard hosted{board::Time{}};
    port.attach(boardlink::Lpt1Address, &hosted.board);
    hosted.board.select(board::ModuleKind::SevenSegment, port.now());
    open(board::ModuleKind::SevenSegment);
    const auto stateLine = [&](const std::string& word) {
        const std::string state = board::host::RunControlCommand("state", hosted, port.now());
        const auto at = state.find('\n' + word + ' ');
        return at == std::string::npos ? std::string()
                                       : state.substr(at + 1, state.find('\n', at + 1) - at - 1);
    };
    typeAndStart("1234");
    tick(40);
    EXPECT_EQ(stateLine("segments"), "segments 0x06 0x5b 0x4f 0x66");
    // Every segment of a digit's code on for one write cycle in about twelve and a half, the rest dark.
    std::istringstream on(stateLine("segments-on").substr(std::string("segments-on ").size()));
    for (int d = 0; d < 4; ++d) {
        std::string digit;
        on >> digit;
        std::istringstream values(digit);
        std::string value;
        for (int s = 0; s < 8 && std::getline(values, value, ','); ++s) {
            if (kCodes[d] >> s & 1)
                EXPECT_NEAR(std::stod(value), 0.08, 0.005) << d << ' ' << s;
            else
                EXPECT_EQ(value, "0.000") << d << ' ' << s;
        }
    }
    // New digits read as soon as the eye's half second holds more of them than of the old ones.
    typeAndStart("5678");
    tick(40);
    EXPECT_EQ(stateLine("segments"), "segments 0x6d 0x7d 0x07 0x7f");
    click("ButtonCancel");
    port.advance(600ms);
    EXPECT_EQ(stateLine("segments"), "segments 0x00 0x00 0x00 0x00");
}

// The board was closed and started again while the program kept scanning: the PPI is at
// power-on, so nothing the program writes shows. The board says why, once per port.
TEST_F(SegmentDemo, WritesAfterABoardResetAreExplainedOncePerPort) {
    open(board::ModuleKind::SevenSegment);
    typeAndStart("1234");
    tick(5);
    EXPECT_TRUE(snap().warnings.empty());
    board.reset(port.now());
    board.select(board::ModuleKind::SevenSegment, port.now());
    tick(20);
    const auto texts = [this] {
        std::vector<std::string> out;
        for (const board::Warning& w : snap().warnings) out.push_back(w.text);
        return out;
    };
    const std::vector<std::string> expected = {
        "port B is an input since power-on (mode 0x9b): the write of 0x00 drives nothing \u2014 restart the "
        "program so it sends its mode word, or have it write one first",
        "port A is an input since power-on (mode 0x9b): the write of 0x06 drives nothing \u2014 restart the "
        "program so it sends its mode word, or have it write one first",
    };
    EXPECT_EQ(texts(), expected);
    for (const auto& digit : snap().segments)
        for (const board::Lamp& s : digit) EXPECT_FALSE(s.lit);
    // Restarted, the program sends its mode word and the digits show again, with nothing more to say.
    form.reset();
    open(board::ModuleKind::SevenSegment);
    typeAndStart("1234");
    tick(40);
    EXPECT_EQ(texts(), expected);
    EXPECT_TRUE(snap().segments[0][1].lit);
    // Another reset arms the warnings again.
    board.reset(port.now());
    board.select(board::ModuleKind::SevenSegment, port.now());
    tick(3);
    EXPECT_EQ(snap().warnings.size(), 2u);
}

}  // namespace
