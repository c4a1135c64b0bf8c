/*
 * Tests the bus tool in two stages: ParseCommands turns a word list into commands or an error
 * text, and RunCommands runs them, printing one line per command and returning an exit code. The
 * Bus guard installs a port backend and the global bus settings for its lifetime. The cases cover
 * a probe of an in-process board, an empty address and a null port, mode words and register
 * traffic reaching the PPI, and the error text for each kind of bad word.
 */
#include "bustool/bustool.h"

#include <gtest/gtest.h>

#include <sstream>

#include "board/model/board.h"
#include "boardlink/bus/bus.h"
#include "boardlink/ports/inprocessport.h"
#include "boardlink/ports/nullport.h"

namespace {

// Sets the bus globals on construction and removes the port backend on destruction, so a test must
// keep one alive while it runs commands; a second Bus made later replaces the backend and resets
// the address to LPT1.
struct Bus {
    explicit Bus(boardlink::PortIo& port) {
        boardlink::SetPortIo(&port);
        boardlink::PortAddress = boardlink::Lpt1Address;
        boardlink::DelayTime = 1;
        boardlink::BuildLevelTable();
    }
    ~Bus() { boardlink::SetPortIo(nullptr); }
};

// A parse failure is recorded as a test failure with the parser's message and yields an empty
// string, leaving *code untouched; code may be null when only the output matters.
std::string RunWords(const QStringList& words, int* code = nullptr) {
    QString error;
    auto commands = bustool::ParseCommands(words, error);
    EXPECT_TRUE(commands) << error.toStdString();
    if (!commands) return {};
    std::ostringstream out;
    const int exit = bustool::RunCommands(*commands, out);
    if (code) *code = exit;
    return out.str();
}

TEST(BusTool, ProbeFindsTheBoardAndNothingOnAnEmptyPort) {
    board::Board vantix;
    boardlink::InProcessPort port;
    port.attach(boardlink::Lpt1Address, &vantix);
    Bus bus(port);
    int code = -1;
    EXPECT_EQ(RunWords({"probe"}, &code), "probe 0x378 board\n");
    EXPECT_EQ(code, 0);

    // Only the global address changes, so the same board stays on LPT1 while the probe looks at
    // 0x278, where nothing is attached.
    boardlink::PortAddress = boardlink::Lpt2Address;  // nothing on LPT2
    EXPECT_EQ(RunWords({"probe"}, &code), "probe 0x278 no-board 0x7f\n");
    EXPECT_EQ(code, 1);

    // With no device behind any address, the probe at 0x378 reads the same 0x7f as the empty LPT2
    // address and also exits with 1.
    boardlink::NullPort none;
    Bus unattached(none);
    EXPECT_EQ(RunWords({"probe"}, &code), "probe 0x378 no-board 0x7f\n");
    EXPECT_EQ(code, 1);
}

TEST(BusTool, CommandsReachThePpi) {
    board::Board vantix;
    boardlink::InProcessPort port;
    port.attach(boardlink::Lpt1Address, &vantix);
    Bus bus(port);
    // Port A is an output latch; port C upper half an input with nothing driving it (reads 1).
    EXPECT_EQ(RunWords({"mode", "0x88", "write", "A", "0x5a", "read", "A", "write", "c", "0", "read", "C"}),
              "mode 0x88\nwrite A 0x5a\nread A 0x5a\nwrite C 0x00\nread C 0xf0\n");
    // Numbers are accepted in decimal as well as hex and are always echoed in hex: 128 prints as
    // 0x80.
    EXPECT_EQ(RunWords({"mode", "128", "read", "A"}),
              "mode 0x80\nread A 0x00\n");  // a mode word clears the latches
}

TEST(BusTool, BadWords) {
    const struct {
        QStringList words;
        const char* error;
    } cases[] = {
        {{}, "no command"},
        {{"blink"}, "unknown command 'blink'"},
        {{"mode"}, "'mode' needs a mode word"},
        {{"mode", "0x05"}, "'0x05' is not a mode word"},
        {{"write", "D", "1"}, "'D' is not a port"},
        {{"write", "A"}, "'write' needs a byte"},
        {{"write", "A", "256"}, "'256' is not a byte"},
        {{"write", "A", "0xg1"}, "'0xg1' is not a byte"},
        {{"read"}, "'read' needs a port"},
    };
    // Each case must fail to parse, and its message need only contain the expected fragment, so
    // extra context around it is allowed.
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(bustool::ParseCommands(c.words, error)) << c.words.join(' ').toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
    }
}

}  // namespace
