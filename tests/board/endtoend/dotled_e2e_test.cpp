#include "displays/dotled/dotled.h"

#include "board/host/controlprotocol.h"
#include "board/host/hostedboard.h"
#include "tests/board/endtoend/endtoend.h"

namespace {

using namespace std::chrono_literals;

// Watches the board while a scan runs: the dots that looked lit, sampled every 10 ms.
class WatchedPort : public boardlink::PortIo {
public:
    WatchedPort(boardlink::InProcessPort& inner, board::Board& b) : inner_(inner), board_(b) {}
    void out(std::uint16_t port, std::uint8_t value) override { inner_.out(port, value), look(); }
    std::uint8_t in(std::uint16_t port) override { return inner_.in(port); }
    void sleep(std::uint32_t ms) override { inner_.sleep(ms), look(); }

    std::array<std::array<bool, 16>, 7> seenLit{};

private:
    void look() {
        if (inner_.now() < next_) return;
        next_ = inner_.now() + 10ms;
        const auto dots = board_.snapshot(inner_.now()).dots;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 16; ++c) seenLit[r][c] = seenLit[r][c] || dots[r][c].lit;
    }
    boardlink::InProcessPort& inner_;
    board::Board& board_;
    board::Time next_{};
};

class DotledDemo : public boardtest::EndToEnd<displays::dotled::TFormDotled> {};

TEST_F(DotledDemo, AllHundredTwelveDotsLightWhileScanning) {
    WatchedPort watched(port, board);
    boardlink::SetPortIo(&watched);
    open(board::ModuleKind::DotMatrix);
    tick();
    for (const auto& row : watched.seenLit)
        for (bool lit : row) EXPECT_FALSE(lit);  // not started
    click("ButtonStart");
    tick();
    int lit = 0;
    for (const auto& row : watched.seenLit)
        for (bool b : row) lit += b;
    EXPECT_EQ(lit, 112);
    click("ButtonStop");
    // The scan ends with zeros latched: everything dark once the eye forgets.
    port.advance(600ms);
    for (const auto& row : snap().dots)
        for (const board::Lamp& dot : row) EXPECT_EQ(dot.onFraction, 0.0f);
}

TEST_F(DotledDemo, StateReadsEveryDotLitWhileTheScanRuns) {
    board::host::HostedBoard hosted{board::Time{}};
    port.attach(boardlink::Lpt1Address, &hosted.board);
    hosted.board.select(board::ModuleKind::DotMatrix, port.now());
    open(board::ModuleKind::DotMatrix);
    // At Delay 0 a scan takes a few milliseconds and the eye sees the whole pattern; at Delay 1
    // each row stays lit for a fifth of a second and the eye follows the rows.
    type("MaskEditDelay", "00");
    click("ButtonStart");
    while (port.now() < 1s) tick();
    const std::string state = board::host::RunControlCommand("state", hosted, port.now());
    for (int row = 0; row < 7; ++row) {
        const std::string line = "dots " + std::to_string(row) + " ################\n";
        EXPECT_NE(state.find(line), std::string::npos) << state;
        // Each row is on for a seventh of the scan, and dark while the program waits for its next tick.
        const auto at = state.find("dots-on " + std::to_string(row) + ' ');
        ASSERT_NE(at, std::string::npos);
        const double first = std::stod(state.substr(at + 10, 5));
        EXPECT_GT(first, 0.02) << row;
        EXPECT_LT(first, 1.0 / 7) << row;
    }
    click("ButtonStop");
    port.advance(600ms);
    EXPECT_NE(board::host::RunControlCommand("state", hosted, port.now()).find("dots 0 ................\n"),
              std::string::npos);
}

}  // namespace
