// The board window with boards served in this process: its panes' captions, and LPT2 opened in the
// running window the way a second `vantix-board --lpt2` asks for it.

#include "board/app/boardwindow.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLabel>
#include <QMetaObject>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "board/app/monitorpanel.h"
#include "board/app/servedboards.h"
#include "boardlink/bus/bus.h"
#include "boardlink/ports/virtualport.h"
#include "common/wire/boardsocket.h"
#include "tests/support/privatedir.h"

namespace {

using namespace std::chrono_literals;
using board::app::BoardTitle;
using board::app::BoardWindow;
using board::app::ServedBoards;

// Milliseconds: used both as the QTRY_COMPARE_WITH_TIMEOUT limit and as the poll timeout.
constexpr int kWaitMs = 5000;  // the longest any wait here may take

// BoardTitle names the port from its base (0x378 as LPT1, 0x278 as LPT2). A nonzero connected
// count shows the program name; zero with a known name adds "(last: ...)", and zero with an empty
// name adds nothing.
TEST(BoardTitle, SaysWhichProgramIsConnectedOrWasLast) {
    const struct {
        std::uint16_t base;
        const char* program;
        int connected;
        const char* title;
    } cases[] = {
        {0x378, "", 0, "LPT1 (0x378) - no program connected"},
        {0x378, "led-demo", 1, "LPT1 (0x378) - led-demo"},
        {0x378, "led-demo", 0, "LPT1 (0x378) - no program connected (last: led-demo)"},
        {0x278, "segment-demo", 2, "LPT2 (0x278) - segment-demo"},
    };
    for (const auto& c : cases) EXPECT_EQ(BoardTitle(c.base, c.program, c.connected).toStdString(), c.title);
}

// Serves LPT1 from a private directory, shows a window over the served boards, and adds a pane for
// each board opened later.
class BoardWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // open returns an empty string on success and the error text otherwise.
        ASSERT_EQ(boards.open(boardlink::Lpt1Address), "");
        window = std::make_unique<BoardWindow>(boards.boards());
        BoardWindow* shown = window.get();
        // openBoard can run off the GUI thread, as askLpt1ToOpen does, so the pane is added
        // through a queued call on the window's thread rather than directly.
        boards.setOnOpened([shown](board::host::BoardServer& server) {
            QMetaObject::invokeMethod(
                shown, [shown, &server] { shown->addBoard(&server); }, Qt::QueuedConnection);
        });
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // The callback holds a raw window pointer, so it is cleared before the window is destroyed;
    // after that point a board opening during stopAll queues nothing into a freed window.
    void TearDown() override {
        boards.setOnOpened(nullptr);
        window.reset();
        boards.stopAll();
    }

    // What a control script's "open lpt2" does on LPT1's serving thread, under LPT1's lock.
    std::string askLpt1ToOpen(std::uint16_t base) {
        std::string answer;
        // The thread is joined before answer is read, so the lambda's write to it is finished.
        std::thread serving([&] {
            answer = boards.boards().front()->withBoard([base](board::host::HostedBoard& h) {
                // An empty openBoard returns a message that is never empty, so tests expecting
                // success fail visibly.
                return h.openBoard ? h.openBoard(base) : "no openBoard";
            });
        });
        serving.join();
        return answer;
    }

    // Titles are found by object name in child order; a pane past the end gives an empty QString,
    // so comparisons fail instead of indexing out of range.
    QString title(int pane) {
        const auto titles = window->findChildren<QLabel*>(QStringLiteral("BoardTitle"));
        return pane < titles.size() ? titles[pane]->text() : QString();
    }

    // Members are built in order, so dir.path exists before boards uses it; boards is destroyed
    // before dir.
    testsupport::PrivateDir dir;
    ServedBoards boards{dir.path};
    std::unique_ptr<BoardWindow> window;
};

// The monitor opens in a window of its own: the board window keeps its size and place, the monitor
// lies on the screen, and closing its window is the same as the button's second click.
TEST_F(BoardWindowTest, MonitorHasAWindowOfItsOwn) {
    auto* button = window->findChild<QToolButton*>(QStringLiteral("BusMonitorButton"));
    ASSERT_TRUE(button);
    board::app::MonitorPanel* monitor = window->monitor();
    ASSERT_TRUE(monitor);
    const QRect before = window->geometry();
    const QRect screen = window->screen()->availableGeometry();
    // Two rounds check that the monitor reopens after a close exactly as it did the first time.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        button->click();
        ASSERT_TRUE(monitor->isVisible());
        EXPECT_TRUE(monitor->isWindow());
        EXPECT_EQ(window->geometry(), before);
        EXPECT_TRUE(screen.contains(monitor->frameGeometry())) << monitor->frameGeometry().x();
        EXPECT_TRUE(monitor->windowTitle().startsWith(QStringLiteral("Bus monitor - LPT1")));
        // close() returning true and the button unchecking show that closing the window acts as
        // the button's second click.
        EXPECT_TRUE(monitor->close());
        EXPECT_FALSE(monitor->isVisible());
        EXPECT_FALSE(button->isChecked());
        EXPECT_EQ(window->geometry(), before);
    }
}

// Titles update only on refresh, so each QTRY retry calls refresh through the comma operator
// before reading title(0).
TEST_F(BoardWindowTest, HeaderNamesTheLastProgramOnceItHasClosed) {
    window->refresh();
    EXPECT_EQ(title(0), "LPT1 (0x378) - no program connected");
    auto port = std::make_unique<boardlink::VirtualPort>(
        boardlink::VirtualPort::Settings{dir.path, "led-demo", 0ms, 500ms});
    ASSERT_TRUE(port->connect(boardlink::Lpt1Address));
    port->out(0x378, 0x55);
    QTRY_COMPARE_WITH_TIMEOUT((window->refresh(), title(0)), QStringLiteral("LPT1 (0x378) - led-demo"),
                              kWaitMs);
    // Destroying the port ends the program's connection; the title then keeps its name as the last
    // program.
    port.reset();
    QTRY_COMPARE_WITH_TIMEOUT((window->refresh(), title(0)),
                              QStringLiteral("LPT1 (0x378) - no program connected (last: led-demo)"),
                              kWaitMs);
}

TEST_F(BoardWindowTest, Lpt2AskedForFromTheControlSocketJoinsTheRunningWindow) {
    const int oneBoardWidth = window->frameGeometry().width();
    // The empty answer only means the open was accepted; the pane arrives through the queued
    // addBoard, hence the wait on boardCount.
    ASSERT_EQ(askLpt1ToOpen(boardlink::Lpt2Address), "");
    QTRY_COMPARE_WITH_TIMEOUT(window->boardCount(), 2, kWaitMs);
    window->refresh();
    EXPECT_EQ(title(1), "LPT2 (0x278) - no program connected");

    // The new board serves programs and scripts, and it can be asked too.
    const int program = boardlink::ConnectLocal(boardlink::BoardSocketPath(dir.path, boardlink::Lpt2Address));
    EXPECT_GE(program, 0);
    if (program >= 0) ::close(program);
    EXPECT_NE(askLpt1ToOpen(boardlink::Lpt2Address).find("already open"), std::string::npos);
    const std::string fromLpt2 = boards.boards().back()->withBoard(
        [](board::host::HostedBoard& h) { return h.openBoard ? h.openBoard(boardlink::Lpt1Address) : ""; });
    EXPECT_NE(fromLpt2.find("already open"), std::string::npos) << fromLpt2;
    // Flushing queued events first means a duplicate addBoard from the refused requests would show
    // up in the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->boardCount(), 2);

    // Both boards fit a 1280-pixel screen, frame included: the panes scale down that far.
    EXPECT_LE(window->minimumSizeHint().width(), 1280 - 16);
    EXPECT_GT(window->frameGeometry().width(), oneBoardWidth);
}

// An empty program list means no question is asked. One name takes "uses" and several take "use",
// joined with commas and a final "and"; only the opening of each question is checked.
TEST(CloseQuestion, NamesThePrograms) {
    EXPECT_TRUE(board::app::CloseQuestion({}).isEmpty());
    const struct {
        std::vector<std::string> programs;
        const char* starts;
    } cases[] = {
        {{"led-demo"}, "led-demo uses this board. Close it anyway?"},
        {{"led-demo", "blink.py"}, "led-demo and blink.py use this board."},
        {{"a", "b", "c"}, "a, b and c use this board."},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(board::app::CloseQuestion(c.programs).startsWith(QString::fromUtf8(c.starts)))
            << board::app::CloseQuestion(c.programs).toStdString();
}

// Closing the window while a program uses the board asks first, naming it; no program, no question.
TEST_F(BoardWindowTest, ClosingUnderARunningProgramAsksFirst) {
    std::vector<QString> asked;
    bool answer = false;
    // Replaces the dialog: every question is recorded, and answer decides it, with false refusing
    // the close.
    window->askToClose = [&](const QString& question) {
        asked.push_back(question);
        return answer;
    };
    auto port = std::make_unique<boardlink::VirtualPort>(
        boardlink::VirtualPort::Settings{dir.path, "led-demo", 0ms, 500ms});
    ASSERT_TRUE(port->connect(boardlink::Lpt1Address));
    // Waiting until the board lists one connected program makes sure close() sees the connection
    // rather than racing it.
    QTRY_COMPARE_WITH_TIMEOUT(boards.boards().front()->withBoard(
                                  [](const board::host::HostedBoard& h) { return h.connected.size(); }),
                              std::size_t{1}, kWaitMs);
    EXPECT_FALSE(window->close());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].startsWith(QStringLiteral("led-demo uses this board"))) << asked[0].toStdString();
    EXPECT_TRUE(window->isVisible());

    port.reset();
    QTRY_COMPARE_WITH_TIMEOUT(boards.boards().front()->withBoard(
                                  [](const board::host::HostedBoard& h) { return h.connected.size(); }),
                              std::size_t{0}, kWaitMs);
    // With no program connected, close succeeds without calling askToClose, so asked stays at one.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(asked.size(), 1u) << "asked with no program connected";
}

TEST_F(BoardWindowTest, NoBoardOpensOnceTheBoardsAreStopping) {
    boards.stopAll();
    // Once stopAll has run, open refuses with this text and adds no board.
    EXPECT_EQ(boards.open(boardlink::Lpt2Address), "the board is closing");
    EXPECT_TRUE(boards.boards().empty());
}

// The asking side: one control line to LPT1's socket, the answer taken from "ok" or "error".
TEST(AskRunningBoard, SendsOpenLpt2AndTakesTheAnswer) {
    testsupport::PrivateDir dir;
    // With no listener on LPT1's control socket, the asker returns nullopt instead of an answer.
    EXPECT_EQ(board::app::AskRunningBoardForLpt2(dir.path), std::nullopt);  // no board runs

    // Replies map as follows: "ok" gives an empty string, "error X" gives X without the newline,
    // and an empty reply gives a fixed "no answer" message.
    const struct {
        const char* reply;
        std::optional<std::string> answer;
    } cases[] = {
        {"ok\n", ""},
        {"error LPT2 (0x278) is already open on this board\n", "LPT2 (0x278) is already open on this board"},
        {"error unknown command or wrong arguments: 'open lpt2'; see help\n",
         "unknown command or wrong arguments: 'open lpt2'; see help"},
        {"", "the board on LPT1 gave no answer"},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::string path = boardlink::ControlSocketPath(dir.path, boardlink::Lpt1Address);
        // Each case makes its own listener and closes it at the end of the loop, so the next case
        // can listen again.
        const int listener = boardlink::ListenLocal(path, error);
        ASSERT_GE(listener, 0) << error;
        std::string received;
        std::thread board([&] {
            pollfd waiting{listener, POLLIN, 0};  // the listener does not block
            // The poll timeout keeps the thread from waiting forever if the asker never connects.
            if (::poll(&waiting, 1, kWaitMs) != 1) return;
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0) return;
            char buffer[64];
            // One recv of up to 64 bytes is enough for "open lpt2\n".
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) received.assign(buffer, static_cast<std::size_t>(n));
            // MSG_NOSIGNAL turns a write to an already closed peer into an error return instead of
            // SIGPIPE; the empty reply sends nothing, so the asker only sees the close.
            [[maybe_unused]] auto sent = ::send(fd, c.reply, std::strlen(c.reply), MSG_NOSIGNAL);
            ::close(fd);
        });
        const auto answer = board::app::AskRunningBoardForLpt2(dir.path);
        // Joining before the checks makes the thread's write to received visible and complete.
        board.join();
        ::close(listener);
        EXPECT_EQ(received, "open lpt2\n");
        EXPECT_EQ(answer, c.answer) << c.reply;
    }
}

}  // namespace
