#include "dotled.h"

#include "endtoend.h"

namespace {

using namespace std::chrono_literals;

// Watches the board while a scan runs: the brightest each dot got, sampled every 10 ms.
class WatchedPort : public boardlink::PortIo {
public:
    WatchedPort(board::InProcessPort& inner, board::Board& b) : inner_(inner), board_(b) {}
    void out(std::uint16_t port, std::uint8_t value) override { inner_.out(port, value), look(); }
    std::uint8_t in(std::uint16_t port) override { return inner_.in(port); }
    void sleep(std::uint32_t ms) override { inner_.sleep(ms), look(); }

    std::array<std::array<float, 16>, 7> brightest{};

private:
    void look() {
        if (inner_.now() < next_) return;
        next_ = inner_.now() + 10ms;
        const auto dots = board_.snapshot(inner_.now()).dots;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 16; ++c) brightest[r][c] = std::max(brightest[r][c], dots[r][c]);
    }
    board::InProcessPort& inner_;
    board::Board& board_;
    board::Time next_{};
};

class DotledDemo : public boardtest::EndToEnd<displays::dotled::TFormDotled> {};

TEST_F(DotledDemo, AllHundredTwelveDotsLightWhileScanning) {
    WatchedPort watched(port, board);
    boardlink::SetPortIo(&watched);
    open(board::ModuleKind::DotMatrix);
    tick();
    for (const auto& row : watched.brightest)
        for (float b : row) EXPECT_EQ(b, 0.0f);  // not started
    click("ButtonStart");
    tick();
    int lit = 0;
    for (const auto& row : watched.brightest)
        for (float b : row) lit += b > 0.9f;
    EXPECT_EQ(lit, 112);
    click("ButtonStop");
    // The scan ends with zeros latched: everything dark once the eye forgets.
    port.advance(200ms);
    for (const auto& row : snap().dots)
        for (float b : row) EXPECT_EQ(b, 0.0f);
}

}  // namespace
