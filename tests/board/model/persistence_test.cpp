// Multiplexed lamps as the eye sees them: a table of scan speeds and what reads lit, and the
// half-second shares kept for brightness.

#include "board/model/persistence.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;
using board::Persistence;
using board::Time;

// Four digits scanned one at a time from time 0, each lit for `dwell`, then read at `at`: the
// digits that read lit, as "0123" with '-' for a dark one.
std::string LitDigits(Time dwell, Time at, float* share = nullptr) {
    Persistence<4> lamps;
    Time t{};
    for (int k = 0; t <= at; ++k, t += dwell) {
        Persistence<4>::Frame frame{};
        frame[static_cast<std::size_t>(k % 4)] = 1;
        lamps.set(frame, t);
    }
    const auto seen = lamps.lamps(at);
    if (share) *share = seen[0][0].onFraction;
    std::string digits;
    for (int d = 0; d < 4; ++d) digits += seen[static_cast<std::size_t>(d)][0].lit ? char('0' + d) : '-';
    return digits;
}

TEST(Persistence, ScanSpeedDecidesWhatReadsLit) {
    const struct {
        const char* what;
        Time dwell;
        Time at;
        const char* lit;
    } cases[] = {
        // Faster than the eye: every digit, steady, wherever the scan is.
        {"2 ms a digit", 2ms, 1003ms, "0123"},
        {"2 ms a digit, later", 2ms, 1047ms, "0123"},
        {"5 ms a digit", 5ms, 1011ms, "0123"},
        {"10 ms a digit", 10ms, 1003ms, "0123"},
        {"10 ms a digit, later", 10ms, 1026ms, "0123"},
        // Slower: what lit in the last few tens of ms, walking on.
        {"50 ms a digit, early in digit 0", 50ms, 1005ms, "---3"},
        {"50 ms a digit, late in digit 0", 50ms, 1045ms, "0---"},
        {"200 ms a digit, just after the step to digit 1", 200ms, 1003ms, "0---"},
        {"200 ms a digit, inside digit 1", 200ms, 1030ms, "-1--"},
        {"200 ms a digit, inside digit 2", 200ms, 1290ms, "--2-"},
    };
    for (const auto& c : cases) EXPECT_EQ(LitDigits(c.dwell, c.at), c.lit) << c.what;
}

TEST(Persistence, OnSharesStayOverHalfASecond) {
    float share = 0;
    LitDigits(2ms, 1000ms, &share);
    EXPECT_NEAR(share, 0.25, 0.01);
    // Digit 0 lit 800..1000 ms: 200 ms of the half second before 1030 ms, though it reads dark now.
    EXPECT_EQ(LitDigits(200ms, 1030ms, &share), "-1--");
    EXPECT_NEAR(share, 0.4, 0.01);
}

TEST(Persistence, ALampOffForTheEyesSpanIsDark) {
    Persistence<1> lamps;
    lamps.set({1}, Time{});
    lamps.set({0}, 100ms);
    EXPECT_TRUE(lamps.lamps(120ms)[0][0].lit);
    EXPECT_FALSE(lamps.lamps(160ms)[0][0].lit) << "out for 60 ms";
    EXPECT_GT(lamps.lamps(160ms)[0][0].onFraction, 0.1f) << "still counted for brightness";
}

}  // namespace
