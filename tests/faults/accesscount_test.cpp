// The board counts what it receives from all programs: a pin change per write that changes the
// pins, a read per status or control read; data reads and unchanged writes never leave the program.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "board/host/boardserver.h"
#include "board/host/controlprotocol.h"
#include "boardlink/ports/virtualport.h"
#include "tests/support/privatedir.h"

namespace {

using namespace std::chrono_literals;

std::string Accesses(board::host::BoardServer& server) {
    const std::string state = server.withBoard([](board::host::HostedBoard& h) {
        return board::host::RunControlCommand("state", h, board::Time{});
    });
    const auto at = state.find("accesses ");
    return at == std::string::npos ? std::string() : state.substr(at, state.find('\n', at) - at);
}

TEST(AccessCount, TwoProgramsPinChangesAndReadsAreAllCounted) {
    testsupport::PrivateDir dir;
    board::host::BoardServer server(0x378, dir.path);
    ASSERT_EQ(server.start(), "");
    EXPECT_EQ(Accesses(server), "accesses drives=0 senses=0");

    boardlink::VirtualPort first({dir.path, "led-demo", 0ms, 500ms});
    boardlink::VirtualPort second({dir.path, "relay-demo", 0ms, 500ms});
    ASSERT_TRUE(first.connect(0x378));
    ASSERT_TRUE(second.connect(0x378));
    first.out(0x378, 0x12);   // drive
    first.out(0x378, 0x12);   // the same pins: nothing sent
    first.out(0x37a, 0x01);   // drive
    first.out(0x37a, 0x11);   // bit 4 has no pin: nothing sent
    first.in(0x378);          // the PC's own latch
    first.in(0x379);          // sense
    second.out(0x378, 0x34);  // drive
    second.in(0x37a);         // sense
    second.in(0x379);         // sense
    EXPECT_EQ(Accesses(server), "accesses drives=3 senses=3");
    // A bad command changes nothing, the counts included.
    server.withBoard(
        [](board::host::HostedBoard& h) { return RunControlCommand("bogus", h, board::Time{}); });
    EXPECT_EQ(Accesses(server), "accesses drives=3 senses=3");
}

}  // namespace
