// The control protocol: commands and their answers, on the board and through the control socket.

#include "board/host/hostedboard.h"
#include "board/host/controlprotocol.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "board/host/boardserver.h"
#include "common/chips/supply.h"
#include "common/wire/boardsocket.h"
#include "common/wire/controlcommands.h"
#include "tests/support/privatedir.h"

namespace {

using board::ModuleKind;
using board::host::HostedBoard;
using board::host::RunControlCommand;

std::string Command(HostedBoard& h, std::string_view line) {
    return RunControlCommand(line, h, board::Time{});
}

// The line of the state report that starts with the word.
std::string StateLine(HostedBoard& h, const std::string& word) {
    const std::string state = Command(h, "state");
    const auto at = state.find(word + ' ');
    return at == std::string::npos ? std::string() : state.substr(at, state.find('\n', at) - at);
}

TEST(ControlProtocol, GoodCommandsAnswerOkBadOnesAnErrorAndChangeNothing) {
    const struct {
        const char* line;
        bool ok;
    } cases[] = {
        {"dip 1 on", true},
        {"dip 4 off", true},
        {"dcin 2 on", true},
        {"key 5 down", true},
        {"key B release", true},
        {"knob 0 2.5", true},
        {"knob 1 0", true},
        {"module lcd", true},
        {"module auto", true},
        {"  reset  ", true},
        {"clear-warnings", true},
        {"help", true},
        {"", false},
        {"bogus", false},
        {"dip 0 on", false},
        {"dip 5 on", false},
        {"dip 1 maybe", false},
        {"dip 1", false},
        {"dcin 12 on", false},
        {"key C down", false},
        {"key 55 down", false},
        {"key 5 sideways", false},
        {"knob 2 1", false},
        {"knob 0 5.1", false},
        {"knob 0 -1", false},
        {"knob 0 1e", false},
        {"knob 0 nan", false},
        {"module nothing", false},
        {"module ./lcd", false},     // a module's name, not a program's path
        {"module lcd_demo", false},  // the demo's name (lcd-demo) is one of its names, not this
        {"module", false},
        {"state now", false},
        {"reset all", false},
        {"open lpt2", false},  // this board process opens no other board
        {"open lpt1", false},
        {"open", false},
        {"monitor 1", true},
        {"monitor 1000", true},  // the most rows, as help and the board's protocol page say
        {"monitor", true},
        {"monitor 0", false},
        {"monitor 1001", false},
        {"at record 0", false},                     // nothing kept yet
        {"at record 99999999999999999999", false},  // beyond 64 bits: answered, not thrown
        {"at record 18446744073709551615", false},
        {"at 5", false},
    };
    for (const auto& c : cases) {
        HostedBoard h;
        const std::string before = Command(h, "state");
        const std::string answer = Command(h, c.line);
        ASSERT_FALSE(answer.empty());
        const std::string last = answer.substr(answer.rfind('\n', answer.size() - 2) + 1);
        if (c.ok) {
            EXPECT_EQ(last, "ok\n") << c.line;
        } else {
            EXPECT_EQ(answer.rfind("error ", 0), 0u) << c.line << ": " << answer;
            EXPECT_EQ(Command(h, "state"), before) << c.line;
        }
    }
}

// `monitor N` beyond what the history holds gives all it holds, oldest first.
TEST(ControlProtocol, MonitorGivesAtMostTheKeptRecords) {
    HostedBoard h;
    for (const char* line : {"dip 1 on", "dip 2 on", "dcin 3 on"}) ASSERT_EQ(Command(h, line), "ok\n");
    ASSERT_EQ(h.history.size(), 3u);
    for (const char* line : {"monitor 3", "monitor 4", "monitor 1000"}) {
        const std::string rows = Command(h, line);
        EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 4) << line << ":\n" << rows;
        EXPECT_NE(rows.find("DIP switch 1 ON"), std::string::npos) << line << ":\n" << rows;
        EXPECT_LT(rows.find("DIP switch 1 ON"), rows.find("DC input 3 on")) << line;
    }
    const std::string two = Command(h, "monitor 2");
    EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 3);
    EXPECT_EQ(two.find("DIP switch 1"), std::string::npos) << two;
}

TEST(ControlProtocol, InputsShowInTheState) {
    HostedBoard h;
    Command(h, "dip 2 on");
    Command(h, "dcin 4 on");
    Command(h, "key 0 down");
    Command(h, "knob 1 2.5");
    EXPECT_EQ(StateLine(h, "dip"), "dip 0 1 0 0");
    EXPECT_EQ(StateLine(h, "dcin"), "dcin 0 0 0 1");
    EXPECT_EQ(StateLine(h, "keys"), "keys 0");
    EXPECT_EQ(StateLine(h, "knobs"), "knobs 0.000 2.500");
    Command(h, "key 0 up");
    EXPECT_EQ(StateLine(h, "keys"), "keys -");
}

TEST(ControlProtocol, ModuleFollowsProgramsUnlessChosenByHand) {
    HostedBoard h;
    h.programConnected("lcd-demo", {});
    EXPECT_EQ(StateLine(h, "module"), "module lcd automatic");
    Command(h, "module stepping");
    h.programConnected("dipsw-demo", {});
    EXPECT_EQ(h.board.module(), ModuleKind::Stepper);
    EXPECT_EQ(StateLine(h, "program"), "program dipsw-demo");
    Command(h, "module auto");  // back to the last program's module
    EXPECT_EQ(h.board.module(), ModuleKind::DipSwitches);
    Command(h, "reset");
    EXPECT_EQ(h.board.module(), ModuleKind::DipSwitches);
    // Power-on: all inputs; the DIP switches, all off, pull PC4..PC7 low.
    EXPECT_EQ(StateLine(h, "ppi"), "ppi mode=0x9b pa=0xff pb=0xff pc=0x0f");
}

// The parser knows exactly the table's commands: each is taken (a wrong word draws its usage, not
// "unknown"), anything else is unknown, and help lists them all with the modules.
TEST(ControlProtocol, TheTableAndTheParserAgree) {
    HostedBoard h;
    const std::string help = Command(h, "help");
    for (const boardlink::ControlCommand& c : boardlink::kControlCommands) {
        const std::string name(c.name);
        // A module's name may be several words: one it does not know is told as such.
        const bool takesAName = c.arguments.find("<name>") != std::string_view::npos;
        EXPECT_EQ(Command(h, name + " x y z"), takesAName ? "error no module 'x y z'; see help\n"
                                                          : "error usage: " + name +
                                                                (c.arguments.empty() ? "" : " ") +
                                                                std::string(c.arguments) + "\n");
        EXPECT_TRUE(help.starts_with(name + ' ') || help.find('\n' + name + ' ') != std::string::npos)
            << name;
    }
    // The help's last line names every module once.
    const std::size_t from = help.find("\nmodules:") + 1;
    ASSERT_NE(from, 0u);
    const std::string modules = help.substr(from, help.find('\n', from) - from) + ' ';  // "modules: a b "
    EXPECT_EQ(std::count(modules.begin(), modules.end(), ' '), board::kModuleCount + 1) << modules;
    for (ModuleKind kind : board::AllModules()) {
        const std::string module(board::ControlName(kind));
        EXPECT_NE(modules.find(' ' + module + ' '), std::string::npos) << module;
        EXPECT_EQ(Command(h, "module " + module), "ok\n") << module;
        EXPECT_EQ(h.board.module(), kind) << module;
        EXPECT_EQ(StateLine(h, "module"), "module " + module + " manual");
    }
    EXPECT_EQ(Command(h, "frobnicate"), "error unknown command 'frobnicate'; see help\n");
}

// A module is found by any name people use for it, in any case; `plug` (a program's own choice)
// goes on following the programs, `module` (by hand) keeps it.
TEST(ControlProtocol, ModulesByAnyOfTheirNames) {
    const struct {
        const char* name;
        std::optional<ModuleKind> kind;
    } cases[] = {
        {"led", ModuleKind::Led},
        {"LED", ModuleKind::Led},
        {"led-demo", ModuleKind::Led},
        {"LED bank", ModuleKind::Led},
        {"keypad", ModuleKind::Keypad},
        {"Keypad 3 x 4", ModuleKind::Keypad},
        {"scankey", ModuleKind::Keypad},
        {"STEPPER", ModuleKind::Stepper},
        {"Stepping motor", ModuleKind::Stepper},
        {"7-segment", ModuleKind::SevenSegment},
        {"dip", ModuleKind::DipSwitches},
        {"adc0832", ModuleKind::Adc},
        {" lcd ", ModuleKind::Lcd},
        {"keypads", std::nullopt},
        {"Keypad 3x4", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(board::ModuleForName(c.name), c.kind) << '\'' << c.name << '\'';

    HostedBoard h;
    EXPECT_EQ(Command(h, "module Keypad 3 x 4"), "ok\n");
    EXPECT_EQ(StateLine(h, "module"), "module scankey manual");
    EXPECT_EQ(Command(h, "plug led"), "ok\n");
    EXPECT_EQ(StateLine(h, "module"), "module led manual");
    EXPECT_EQ(Command(h, "module auto"), "ok\n");
    EXPECT_EQ(Command(h, "plug stepper"), "ok\n");
    EXPECT_EQ(StateLine(h, "module"), "module stepping automatic");
    h.programConnected("lcd-demo", board::Time{});
    EXPECT_EQ(StateLine(h, "module"), "module lcd automatic");
    EXPECT_EQ(Command(h, "plug frobs"), "error no module 'frobs'; see help\n");
}

// The knobs turn from 0 V to the board's supply, and the knob's usage says so.
TEST(ControlProtocol, KnobsSpanTheSupply) {
    const auto knob = std::find_if(boardlink::kControlCommands.begin(), boardlink::kControlCommands.end(),
                                   [](const auto& c) { return c.name == "knob"; });
    ASSERT_NE(knob, boardlink::kControlCommands.end());
    char full[16];
    std::snprintf(full, sizeof full, "%g", board::kSupplyVolts);
    EXPECT_NE(knob->arguments.find("0.." + std::string(full) + ">"), std::string_view::npos)
        << knob->arguments;
    HostedBoard h;
    EXPECT_EQ(Command(h, "knob 0 " + std::string(full)), "ok\n");
    char shown[32];
    std::snprintf(shown, sizeof shown, "knobs %.3f 0.000", board::kSupplyVolts);
    EXPECT_EQ(StateLine(h, "knobs"), shown);
    char above[32];
    std::snprintf(above, sizeof above, "%.3f", board::kSupplyVolts + 0.001);
    EXPECT_EQ(Command(h, "knob 1 " + std::string(above)).rfind("error usage: knob", 0), 0u);
}

// Whatever a client sends comes back in an error only as printable ASCII.
TEST(ControlProtocol, ErrorsEchoUnprintableBytesEscaped) {
    const struct {
        std::string line;
        std::string answer;
    } cases[] = {
        {"\x1b[2Jwipe", "error unknown command '\\x1b[2Jwipe'; see help\n"},
        {"module \x07"
         "bell",
         "error no module '\\x07bell'; see help\n"},
        {"module caf\xc3\xa9", "error no module 'caf\\xc3\\xa9'; see help\n"},
        {std::string("module a\0b", 10), "error no module 'a\\x00b'; see help\n"},
        {"record /tmp/a\x1b.vcd", "error a recording's path holds no control characters\n"},
    };
    for (const auto& c : cases) {
        HostedBoard h;
        EXPECT_EQ(Command(h, c.line), c.answer);
    }
}

TEST(ControlProtocol, OpenLpt2AsksTheBoardProcess) {
    HostedBoard h;
    EXPECT_EQ(Command(h, "open lpt2"), "error this board process cannot open another board\n");
    std::vector<std::uint16_t> asked;
    std::string why;
    h.openBoard = [&](std::uint16_t base) {
        asked.push_back(base);
        return why;
    };
    EXPECT_EQ(Command(h, "open lpt2"), "ok\n");
    why = "a board on LPT2 (0x278) is already running";
    EXPECT_EQ(Command(h, "open lpt2"), "error a board on LPT2 (0x278) is already running\n");
    EXPECT_EQ(Command(h, "open lpt1"), "error usage: open lpt2\n");
    EXPECT_EQ(asked, (std::vector<std::uint16_t>{0x278, 0x278}));
}

TEST(ControlProtocol, WarningsCountFromTheBoardsStart) {
    using namespace std::chrono_literals;
    HostedBoard h{5s};
    // A program's write cycle of mode word 0xa0 (mode 1), strobe rising at 7 s: address 3 and
    // D4..D7 on the data pins, D0..D3 (all 0) on the control lines.
    h.drive({0xAF, 0x00}, 7s);
    h.drive({0xA7, 0x00}, 7s);
    h.drive({0xAF, 0x00}, 7s);
    EXPECT_EQ(RunControlCommand("warnings", h, 8s),
              "2.000000 PPI: mode word 0xa0 asks for mode 1 or 2; run as mode 0\nok\n");
    // A power cycle is not a new start of the board.
    h.reset(9s);
    h.drive({0x07, 0x00}, 10s);
    h.drive({0x0F, 0x00}, 10s);
    EXPECT_EQ(RunControlCommand("warnings", h, 10s).substr(0, 9), "5.000000 ");
}

TEST(ControlProtocol, ABadLineOverTheSocketGetsAnErrorAndTheConnectionCarriesOn) {
    testsupport::PrivateDir dir;
    board::host::BoardServer server(0x378, dir.path);
    ASSERT_EQ(server.start(), "");
    const int fd = boardlink::ConnectLocal(server.controlPath());
    ASSERT_GE(fd, 0);
    boardlink::SetSocketTimeouts(fd, 2000);
    const std::string script = "bogus\n" + std::string(600, 'x') + "\ndip 3 on\nstate\n";
    ASSERT_EQ(::send(fd, script.data(), script.size(), MSG_NOSIGNAL), static_cast<ssize_t>(script.size()));
    std::string answers;
    char buffer[4096];
    while (answers.find("\nok\n", answers.find("dip ")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        answers.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    EXPECT_EQ(answers.rfind("error unknown command", 0), 0u) << answers;
    EXPECT_NE(answers.find("\nerror line longer than"), std::string::npos) << answers;
    EXPECT_NE(answers.find("\nok\n"), std::string::npos) << answers;  // dip 3 on
    EXPECT_NE(answers.find("dip 0 0 1 0\n"), std::string::npos) << answers;
}

}  // namespace
