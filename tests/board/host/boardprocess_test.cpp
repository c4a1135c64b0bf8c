// End to end with processes: vantix-board --headless, a program's own window (offscreen, in this
// process, its timer ticks handed to it) on the virtual backend, and vantix-boardctl. Every test
// has its own runtime directory and ends the processes it started.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLineEdit>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "board/model/modulekind.h"
#include "boardlink/bus/bus.h"
#include "boardlink/ports/virtualport.h"
#include "common/platform/platform.h"
#include "common/wire/boardsocket.h"
#include "common/wire/controlcommands.h"
#include "inputs/adc0832/adc0832.h"
#include "inputs/dipsw/dipsw.h"
#include "inputs/scankey/scankey.h"
#include "tests/support/privatedir.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kWaitNs = 10'000'000'000;  // the longest any wait here may take

pid_t Spawn(const std::vector<std::string>& args, bool allowAutostart = false) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (!allowAutostart || std::string(*e).rfind("VANTIX_BOARD_AUTOSTART=", 0) != 0) env.push_back(*e);
    env.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
    return pid;
}

// Ends a child: SIGTERM, and SIGKILL if it has not gone within the bounded wait. Its exit status.
int End(pid_t pid, int signal = SIGTERM) {
    ::kill(pid, signal);
    int status = 0;
    const std::int64_t deadline = boardlink::MonotonicNs() + kWaitNs;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (boardlink::MonotonicNs() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        boardlink::PlatformSleep(10);
    }
    return status;
}

struct CtlResult {
    int code = -1;
    std::string out;
};

// A shell command's exit code and what it sends into the pipe (its output, and what it redirects there).
CtlResult Shell(const std::string& command) {
    CtlResult r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
    const int status = ::pclose(pipe);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

CtlResult Ctl(const std::string& arguments) {
    return Shell(std::string(VANTIX_BOARDCTL) + " " + arguments + " 2>&1");
}

class BoardProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
        ::setenv("VANTIX_BOARD_AUTOSTART", "0", 1);
        boardlink::DelayTime = 0;
        boardlink::BuildLevelTable();
    }
    void TearDown() override {
        form.reset();
        boardlink::SetPortIo(nullptr);
        port.reset();
        if (board > 0) End(board);
    }

    void startBoard() {
        board = Spawn({VANTIX_BOARD, "--headless"});
        ASSERT_GT(board, 0);
        ASSERT_EQ(Ctl("--wait 10 help").code, 0);
    }
    std::string boardDir() const { return runtime.path + "/vantix5"; }

    // The program's window on the virtual backend, as its entry makes it.
    template <class Form>
    void open(const std::string& program) {
        port = std::make_unique<boardlink::VirtualPort>(
            boardlink::VirtualPort::Settings{boardDir(), program, 0ms, 500ms});
        ASSERT_TRUE(port->connect(boardlink::Lpt1Address));
        boardlink::SetPortIo(port.get());
        form = boardlink::DemoForm::Create<Form>();
        boardlink::DelayTime = 0;
    }
    // One tick of the window timer, as the message loop hands it over.
    void tick() { QMetaObject::invokeMethod(form->Timer1(), "timeout"); }
    QString box(const char* name) {
        auto* edit = form->findChild<QLineEdit*>(QString::fromLatin1(name));
        EXPECT_TRUE(edit) << name;
        return edit ? edit->text() : QString();
    }
    QString dipBoxes() {
        return box("EditDipsw1") + box("EditDipsw2") + box("EditDipsw3") + box("EditDipsw4");
    }

    testsupport::PrivateDir runtime;
    pid_t board = -1;
    std::unique_ptr<boardlink::VirtualPort> port;
    std::unique_ptr<boardlink::DemoForm> form;
};

TEST_F(BoardProcessTest, DipSwitchesSetByScriptShowInDipswDemo) {
    startBoard();
    open<inputs::dipsw::TFormDipswitch>("dipsw-demo");
    EXPECT_NE(Ctl("state").out.find("module dipsw automatic"), std::string::npos);
    ASSERT_EQ(Ctl("dip 1 on").code, 0);
    ASSERT_EQ(Ctl("dip 4 on").code, 0);
    tick();
    EXPECT_EQ(dipBoxes(), "1001");
    ASSERT_EQ(Ctl("dip 1 off").code, 0);
    tick();
    EXPECT_EQ(dipBoxes(), "0001");
    const CtlResult bad = Ctl("dip 9 on");
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.out.find("error"), std::string::npos);
}

TEST_F(BoardProcessTest, AKeyHeldDownIsTakenOnce) {
    startBoard();
    open<inputs::scankey::TFormScankey>("scankey-demo");
    ASSERT_EQ(Ctl("key 5 down").code, 0);
    auto* edit = form->findChild<QLineEdit*>(QStringLiteral("EditScankey"));
    ASSERT_TRUE(edit);
    int taken = 0;
    for (int i = 0; i < 20; ++i) {
        tick();
        if (!edit->text().isEmpty()) {
            EXPECT_EQ(edit->text(), "5");
            ++taken;
            edit->clear();
        }
    }
    EXPECT_EQ(taken, 1);
    ASSERT_EQ(Ctl("key 5 up").code, 0);
    tick();  // the release wait sees every row high
    ASSERT_EQ(Ctl("key A down").code, 0);
    for (int i = 0; i < 6; ++i) tick();
    EXPECT_EQ(edit->text(), "A");
}

TEST_F(BoardProcessTest, KnobsGiveTheAdcValues) {
    startBoard();
    open<inputs::adc0832::TFormAdc0832>("adc0832-demo");
    ASSERT_EQ(Ctl("knob 0 5").code, 0);
    ASSERT_EQ(Ctl("knob 1 2.5").code, 0);
    tick();
    EXPECT_EQ(box("EditCh0"), "255");
    EXPECT_EQ(box("EditCh1"), "128");  // round(255 x 2.5 / 5)
}

TEST_F(BoardProcessTest, ProgramKeepsRunningWhileTheBoardIsKilledAndRestarted) {
    startBoard();
    open<inputs::dipsw::TFormDipswitch>("dipsw-demo");
    ASSERT_EQ(Ctl("dip 2 on").code, 0);
    tick();
    EXPECT_EQ(dipBoxes(), "0100");

    testing::internal::CaptureStderr();
    End(board, SIGKILL);
    board = -1;
    for (int i = 0; i < 5; ++i) tick();
    EXPECT_EQ(dipBoxes(), "1110");  // an unconnected port: status reads 0x7f
    EXPECT_FALSE(port->connected(boardlink::Lpt1Address));

    startBoard();
    ASSERT_EQ(Ctl("dip 3 on").code, 0);
    tick();  // reconnects; the new board starts with its mode word unset
    EXPECT_TRUE(port->connected(boardlink::Lpt1Address));
    boardlink::WriteControl(boardlink::ModeAllCInput);
    tick();
    EXPECT_EQ(dipBoxes(), "0010");
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("no virtual board on LPT1"), std::string::npos) << told;
}

TEST_F(BoardProcessTest, AProgramStartsTheBoardWhichOutlivesIt) {
    const pid_t demo = Spawn({LED_DEMO}, true);
    ASSERT_GT(demo, 0);
    std::string state;
    const std::int64_t deadline = boardlink::MonotonicNs() + kWaitNs;
    while (boardlink::MonotonicNs() < deadline) {
        state = Ctl("--wait 10 state").out;
        if (state.find("program led-demo") != std::string::npos &&
            state.find("mode=0x80") != std::string::npos)
            break;
        boardlink::PlatformSleep(20);
    }
    EXPECT_NE(state.find("program led-demo"), std::string::npos) << state;
    EXPECT_EQ(WEXITSTATUS(End(demo)), 0);

    // The board runs on with its state; the program's mode word is still there.
    EXPECT_NE(Ctl("state").out.find("ppi mode=0x80"), std::string::npos);
    const int fd = boardlink::ConnectLocal(boardlink::ControlSocketPath(boardDir(), boardlink::Lpt1Address));
    ASSERT_GE(fd, 0);
    ucred peer{};
    socklen_t length = sizeof peer;
    ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length), 0);
    ::close(fd);
    ASSERT_GT(peer.pid, 0);
    ::kill(peer.pid, SIGTERM);
    const std::int64_t gone = boardlink::MonotonicNs() + kWaitNs;
    while (::kill(peer.pid, 0) == 0 && boardlink::MonotonicNs() < gone) boardlink::PlatformSleep(10);
    EXPECT_NE(::kill(peer.pid, 0), 0) << "the board did not end on SIGTERM";
    EXPECT_EQ(Ctl("state").code, 2);  // nobody listens any more
}

// A reader that goes away (a pipe, a socket) is an error where it happens, never the board's end.
TEST_F(BoardProcessTest, SigpipeDoesNotEndTheBoard) {
    startBoard();
    ASSERT_EQ(::kill(board, SIGPIPE), 0);
    EXPECT_EQ(Ctl("help").code, 0);
    int status = 0;
    EXPECT_EQ(::waitpid(board, &status, WNOHANG), 0);
}

// A word with a newline would be a second command on the board; with an escape sequence it would
// act on the terminal in the echo. Neither is sent.
TEST_F(BoardProcessTest, BoardctlRefusesWordsWithControlCharacters) {
    startBoard();
    for (const char* word :
         {"\"$(printf 'on\\nreset')\"", "\"$(printf 'on\\033[2J')\"", "\"$(printf 'o\\tn')\""}) {
        const CtlResult r = Ctl(std::string("dip 1 ") + word);
        EXPECT_EQ(r.code, 2) << word;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_EQ(r.out.find('\033'), std::string::npos) << r.out;
    }
    EXPECT_NE(Ctl("state").out.find("dip 0 0 0 0"), std::string::npos);  // nothing ran
    EXPECT_EQ(Ctl("knob 0 -1").code, 1);  // a word after the command is the command's, "-1" included
}

// The README's promise: a second board started for LPT2 joins the board window already running.
TEST_F(BoardProcessTest, Lpt2JoinsTheRunningBoardWindow) {
    board = Spawn({VANTIX_BOARD});  // with its window, on the offscreen platform
    ASSERT_GT(board, 0);
    ASSERT_EQ(Ctl("--wait 10 help").code, 0);
    EXPECT_EQ(Ctl("--lpt2 state").code, 2);  // no LPT2 board yet

    const CtlResult joined = Shell(std::string(VANTIX_BOARD) + " --lpt2 2>&1");
    EXPECT_EQ(joined.code, 0) << joined.out;
    EXPECT_NE(joined.out.find("LPT2 (0x278) opened in the board running on LPT1"), std::string::npos)
        << joined.out;
    const CtlResult lpt2 = Ctl("--lpt2 --wait 10 state");
    EXPECT_EQ(lpt2.code, 0) << lpt2.out;
    EXPECT_NE(lpt2.out.find("ppi mode=0x9b"), std::string::npos) << lpt2.out;
    EXPECT_EQ(Ctl("dip 1 on").code, 0);  // two boards, each with its own state
    EXPECT_NE(Ctl("--lpt2 state").out.find("dip 0 0 0 0"), std::string::npos);

    const CtlResult again = Shell(std::string(VANTIX_BOARD) + " --lpt2 2>&1");
    EXPECT_EQ(again.code, 1) << again.out;
    EXPECT_EQ(std::count(again.out.begin(), again.out.end(), '\n'), 1) << again.out;
}

TEST(BoardctlCommandLine, HelpListsEveryCommandUnderTheProgramsName) {
    const CtlResult r = Ctl("--help");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.rfind("Usage: vantix-boardctl [options]", 0), 0u) << r.out;
    for (const boardlink::ControlCommand& c : boardlink::kControlCommands) {
        const std::string usage =
            "\n  " + std::string(c.name) + (c.arguments.empty() ? "" : " ") + std::string(c.arguments) + ' ';
        EXPECT_NE(r.out.find(usage), std::string::npos) << c.name;
    }
    for (board::ModuleKind kind : board::AllModules())
        EXPECT_NE(r.out.find(' ' + std::string(board::ControlName(kind))), std::string::npos)
            << board::ControlName(kind);
    EXPECT_EQ(Ctl("--bogus").code, 2);
}

}  // namespace

namespace {

// No display at all, and X asked for by name: what a remote login without forwarding gives.
const std::string kNoDisplay =
    "env -u DISPLAY -u WAYLAND_DISPLAY -u VANTIX_BOARD_AUTOSTART QT_QPA_PLATFORM=xcb ";

TEST_F(BoardProcessTest, WithoutADisplayOneLineAndExitCodeTwo) {
    const struct {
        std::string program;
        std::string line;
    } cases[] = {
        {LED_DEMO, "led-demo: no usable display (could not connect to display)\n"},
        {VANTIX_BOARD,
         "vantix-board: no usable display (could not connect to display); --headless runs the board without "
         "one\n"},
    };
    for (const auto& c : cases) {
        const CtlResult r = Shell(kNoDisplay + c.program + " 2>&1 >/dev/null");
        EXPECT_EQ(r.code, 2) << c.program;
        EXPECT_EQ(r.out, c.line) << c.program;
    }
    // The program ended before it reached for a board: none was started for it.
    EXPECT_EQ(Ctl("state").code, 2);
}

TEST_F(BoardProcessTest, HelpAndVersionNeedNoDisplay) {
    const CtlResult help = Shell(kNoDisplay + VANTIX_BOARD + " --help 2>&1");
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("Usage: vantix-board [options]\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("--headless"), std::string::npos);
    const CtlResult version = Shell(kNoDisplay + VANTIX_BOARD + " --version 2>&1");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("vantix-board ", 0), 0u) << version.out;
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;
}

}  // namespace

// The bus as a script sees it: the last operations in words, and the state right after one of them.
TEST_F(BoardProcessTest, MonitorAndAtShowTheBusAsItWas) {
    startBoard();
    open<inputs::dipsw::TFormDipswitch>("dipsw-demo");
    ASSERT_EQ(Ctl("dip 1 on").code, 0);
    tick();
    const CtlResult rows = Ctl("monitor 4");
    ASSERT_EQ(rows.code, 0) << rows.out;
    const std::size_t lastRow =
        rows.out.rfind("LPT1 dipsw-demo read   PC 0x1f 0001 1111  PC -> 0x1f: DIP 1..4 = 1 0 0 0");
    ASSERT_NE(lastRow, std::string::npos) << rows.out;
    EXPECT_EQ(std::count(rows.out.begin(), rows.out.end(), '\n'), 4) << rows.out;
    const std::string number = rows.out.substr(rows.out.rfind('\n', lastRow) + 1);
    const unsigned long long read = std::stoull(number);

    ASSERT_EQ(Ctl("dip 1 off").code, 0);
    ASSERT_EQ(Ctl("dip 2 on").code, 0);
    tick();
    EXPECT_NE(Ctl("state").out.find("\ndip 0 1 0 0\n"), std::string::npos);
    const CtlResult then = Ctl("at record " + std::to_string(read));
    ASSERT_EQ(then.code, 0) << then.out;
    EXPECT_NE(then.out.find("\ndip 1 0 0 0\n"), std::string::npos) << then.out;
    EXPECT_NE(then.out.find("program dipsw-demo\n"), std::string::npos) << then.out;
    EXPECT_NE(then.out.find("\nat " + std::to_string(read) + ' '), std::string::npos) << then.out;
    // At the moment the program connected its module was plugged in, nothing read yet.
    const CtlResult start = Ctl("at 0");
    ASSERT_EQ(start.code, 0) << start.out;
    EXPECT_NE(start.out.find("module dipsw automatic\n"), std::string::npos) << start.out;
    EXPECT_NE(start.out.find("plugged in"), std::string::npos) << start.out;

    for (const char* bad : {"monitor 0", "monitor 1001", "monitor x", "at -1", "at record x", "at 1e400"})
        EXPECT_EQ(Ctl(bad).code, 1) << bad;
    EXPECT_NE(Ctl("at record 99999999").out.find("is not kept"), std::string::npos);
}
