// The virtual backend against a board served in this process: the bus reaching the board, an unreachable
// board, several programs and boards, a bad client, a board that goes away and comes back, a board that stops
// answering or refuses, and the boards a program starts.

#include "boardlink/ports/virtualport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/host/boardserver.h"
#include "boardlink/bus/bus.h"
#include "boardlink/ports/nullport.h"
#include "common/platform/platform.h"
#include "common/wire/boardprotocol.h"
#include "common/wire/boardsocket.h"
#include "tests/support/privatedir.h"
#include "tests/support/wiredecode.h"

namespace {

using namespace std::chrono_literals;
using board::host::BoardServer;
using board::host::HostedBoard;
using boardlink::VirtualPort;
namespace wire = boardlink::wire;
using Result = wire::ProgramStreamDecoder::Result;
using testsupport::DecodeAll;

class VirtualBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(lpt1.start(), "");
        boardlink::PortAddress = boardlink::Lpt1Address;
        boardlink::DelayTime = 0;
        boardlink::BuildLevelTable();
    }
    void TearDown() override {
        boardlink::SetPortIo(nullptr);
        boardlink::SetProgramModeWord(std::nullopt);
    }

    VirtualPort::Settings settings(const std::string& program) { return {dir.path, program, 0ms, 500ms}; }
    static board::Snapshot snapshot(BoardServer& server) {
        return server.withBoard(
            [](HostedBoard& h) { return h.board.snapshot(board::Time(boardlink::MonotonicNs())); });
    }
    // A status read is a round trip: every write before it has reached the board when it returns.
    static std::uint8_t status(VirtualPort& port, std::uint16_t base = boardlink::Lpt1Address) {
        return port.in(base + 1);
    }
    static std::uint8_t read(unsigned reg) {
        std::uint8_t value = 0;
        boardlink::ReadPort(reg, value);
        return value;
    }

    testsupport::PrivateDir dir;
    BoardServer lpt1{boardlink::Lpt1Address, dir.path};
};

TEST_F(VirtualBoardTest, BusCyclesReachTheBoardAndReadsComeBack) {
    VirtualPort port(settings("led-demo"));
    ASSERT_TRUE(port.connect(boardlink::Lpt1Address));
    boardlink::SetPortIo(&port);
    boardlink::WriteControl(boardlink::ModeAllOutputs);
    boardlink::WritePort(0x09, boardlink::PortA);
    status(port);
    board::Snapshot s = snapshot(lpt1);
    EXPECT_EQ(s.module, board::ModuleKind::Led);  // chosen by the hello
    EXPECT_EQ(s.modeWord, 0x80);
    EXPECT_EQ(s.leds, 0x09);

    lpt1.withBoard([](HostedBoard& h) {
        h.chooseModule(board::ModuleKind::DipSwitches, {});
        h.board.setDipSwitch(0, true, board::Time{});
        h.board.setDipSwitch(2, true, board::Time{});
    });
    boardlink::WriteControl(boardlink::ModeAllCInput);
    EXPECT_EQ(read(boardlink::PortC) & 0xF0, 0x50);  // switches 1 and 3 on
    // The data register answers from the PC's own latch.
    EXPECT_EQ(port.in(boardlink::Lpt1Address), boardlink::PortC | 0x0C);
}

TEST_F(VirtualBoardTest, NoBoardReadsAsAnUnconnectedPortAndWarnsOnce) {
    testsupport::PrivateDir empty;
    VirtualPort port({empty.path, "led-demo", 0ms, 500ms});
    boardlink::NullPort nothing;
    EXPECT_FALSE(port.connect(boardlink::Lpt1Address));
    const struct {
        bool write;
        std::uint16_t port;
        std::uint8_t value;
    } accesses[] = {{true, 0x378, 0x5d}, {false, 0x378, 0},   {true, 0x37a, 0x01}, {false, 0x37a, 0},
                    {false, 0x379, 0},   {true, 0x27a, 0x04}, {false, 0x27a, 0},   {false, 0x279, 0},
                    {false, 0x3bc, 0},   {true, 0x37a, 0x0e}, {false, 0x37a, 0}};
    testing::internal::CaptureStderr();
    for (const auto& a : accesses) {
        if (a.write) {
            port.out(a.port, a.value);
            nothing.out(a.port, a.value);
        } else {
            EXPECT_EQ(port.in(a.port), nothing.in(a.port)) << std::hex << a.port;
        }
    }
    const std::string warnings = testing::internal::GetCapturedStderr();
    // One line for LPT1, one for LPT2: each outage is told once.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 2) << warnings;
    EXPECT_NE(warnings.find("LPT1 (0x378)"), std::string::npos);
}

TEST_F(VirtualBoardTest, TwoProgramsDriveOneBoard) {
    VirtualPort leds(settings("led-demo"));
    VirtualPort relay(settings("relay-demo"));
    ASSERT_TRUE(leds.connect(boardlink::Lpt1Address));
    boardlink::SetPortIo(&leds);
    boardlink::WriteControl(boardlink::ModeAllOutputs);
    boardlink::WritePort(0x0F, boardlink::PortA);
    status(leds);
    EXPECT_EQ(snapshot(lpt1).leds, 0x0F);

    ASSERT_TRUE(relay.connect(boardlink::Lpt1Address));  // its hello plugs the relay in
    boardlink::SetPortIo(&relay);
    boardlink::WritePort(0x10, boardlink::PortA);
    status(relay);
    board::Snapshot s = snapshot(lpt1);
    EXPECT_EQ(s.module, board::ModuleKind::Relay);
    EXPECT_TRUE(s.relay);
    EXPECT_TRUE(leds.connected(boardlink::Lpt1Address));
    EXPECT_EQ(lpt1.withBoard([](HostedBoard& h) { return h.program; }), "relay-demo");
}

TEST_F(VirtualBoardTest, Lpt1AndLpt2AreSeparateBoards) {
    BoardServer lpt2(boardlink::Lpt2Address, dir.path);
    ASSERT_EQ(lpt2.start(), "");
    VirtualPort port(settings("led-demo"));
    boardlink::SetPortIo(&port);
    for (auto [base, value] :
         {std::pair{boardlink::Lpt1Address, 0x01}, std::pair{boardlink::Lpt2Address, 0x80}}) {
        boardlink::PortAddress = base;
        boardlink::WriteControl(boardlink::ModeAllOutputs);
        boardlink::WritePort(value, boardlink::PortA);
        status(port, base);
    }
    EXPECT_EQ(snapshot(lpt1).leds, 0x01);
    EXPECT_EQ(snapshot(lpt2).leds, 0x80);

    lpt2.stop();
    EXPECT_EQ(status(port, boardlink::Lpt2Address), 0x7F);  // nothing there any more
    boardlink::PortAddress = boardlink::Lpt1Address;
    boardlink::WritePort(0x02, boardlink::PortA);
    status(port);
    EXPECT_EQ(snapshot(lpt1).leds, 0x02);
}

TEST_F(VirtualBoardTest, AClientSendingGarbageIsCutOffOthersCarryOn) {
    VirtualPort port(settings("led-demo"));
    boardlink::SetPortIo(&port);
    boardlink::WriteControl(boardlink::ModeAllOutputs);

    const int rogue = boardlink::ConnectLocal(boardlink::BoardSocketPath(dir.path, boardlink::Lpt1Address));
    ASSERT_GE(rogue, 0);
    boardlink::SetSocketTimeouts(rogue, 2000);
    const std::string garbage = wire::EncodeHello("rogue") + "\x55garbage";
    ASSERT_EQ(::send(rogue, garbage.data(), garbage.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(garbage.size()));
    char reply[64];
    ssize_t n = ::recv(rogue, reply, sizeof reply, 0);
    EXPECT_EQ(n, static_cast<ssize_t>(wire::kWelcomeSize));  // the hello was answered
    n = ::recv(rogue, reply, sizeof reply, 0);
    EXPECT_EQ(n, 0);  // then the board hung up
    ::close(rogue);

    boardlink::WritePort(0x33, boardlink::PortA);
    status(port);
    EXPECT_EQ(snapshot(lpt1).leds, 0x33);
    EXPECT_TRUE(port.connected(boardlink::Lpt1Address));
}

TEST_F(VirtualBoardTest, BoardGoneThenBackIsReachedAgain) {
    VirtualPort port(settings("led-demo"));
    boardlink::SetPortIo(&port);
    boardlink::WriteControl(boardlink::ModeAllOutputs);
    boardlink::WritePort(0x01, boardlink::PortA);
    status(port);

    testing::internal::CaptureStderr();
    lpt1.stop();
    for (int i = 0; i < 3; ++i) {
        boardlink::WritePort(0x02, boardlink::PortA);  // lost, without an error
        EXPECT_EQ(status(port), 0x7F);
    }
    EXPECT_FALSE(port.connected(boardlink::Lpt1Address));

    BoardServer again(boardlink::Lpt1Address, dir.path);
    ASSERT_EQ(again.start(), "");
    boardlink::WriteControl(boardlink::ModeAllOutputs);  // the first access reconnects
    boardlink::WritePort(0x04, boardlink::PortA);
    status(port);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(port.connected(boardlink::Lpt1Address));
    EXPECT_EQ(snapshot(again).leds, 0x04);
    EXPECT_EQ(told.find("no virtual board"), told.rfind("no virtual board")) << told;  // warned once
    EXPECT_NE(told.find("is back"), std::string::npos) << told;
}

// A board closed and started again between two of the program's accesses: the program sees only
// that its connection broke, and the board it reaches next gets the program's mode word.
TEST_F(VirtualBoardTest, ABoardReplacedUnnoticedGetsTheModeWord) {
    VirtualPort port(settings("led-demo"));
    boardlink::SetPortIo(&port);
    boardlink::SetProgramModeWord(boardlink::ModeAllOutputs);
    boardlink::WriteControl(boardlink::ModeAllOutputs);
    boardlink::WritePort(0x01, boardlink::PortA);
    status(port);
    lpt1.stop();
    BoardServer again(boardlink::Lpt1Address, dir.path);
    ASSERT_EQ(again.start(), "");
    testing::internal::CaptureStderr();
    EXPECT_EQ(status(port), 0x7F);  // the old connection breaks here
    boardlink::WritePort(0x04, boardlink::PortA);
    status(port);
    testing::internal::GetCapturedStderr();
    const board::Snapshot s = snapshot(again);
    EXPECT_EQ(s.modeWord, 0x80);
    EXPECT_EQ(s.leds, 0x04);
}

// A board that only records what reaches it, with a program's port connected to it and set as
// the bus's seam. The test looks at the bytes already in the board's socket, without waiting, to
// see exactly what has been sent so far.
class RecordingBoard {
public:
    RecordingBoard() {
        std::string error;
        listener_ =
            boardlink::ListenLocal(boardlink::BoardSocketPath(dir_.path, boardlink::Lpt1Address), error);
        EXPECT_GE(listener_, 0) << error;
        std::thread greeter([this] {
            pollfd waiting{listener_, POLLIN, 0};  // the listener does not block
            ::poll(&waiting, 1, 5000);
            peer_ = ::accept(listener_, nullptr, nullptr);
            boardlink::SetSocketTimeouts(peer_, 2000);
            char hello[2 + 1 + wire::kMaxNameLength];
            const ssize_t n = ::recv(peer_, hello, sizeof hello, 0);
            if (n > 0) bytes_.append(hello, static_cast<std::size_t>(n));
            const std::string welcome = wire::EncodeWelcome();
            ::send(peer_, welcome.data(), welcome.size(), MSG_NOSIGNAL);
        });
        port = std::make_unique<VirtualPort>(VirtualPort::Settings{dir_.path, "led-demo", 0ms, 2000ms});
        const bool connected = port->connect(boardlink::Lpt1Address);
        greeter.join();
        EXPECT_TRUE(connected);
        boardlink::SetPortIo(port.get());
    }
    ~RecordingBoard() {
        boardlink::SetPortIo(nullptr);
        port.reset();
        if (peer_ >= 0) ::close(peer_);
        if (listener_ >= 0) ::close(listener_);
    }
    int socket() const { return peer_; }

    // The drives that have arrived so far.
    std::vector<wire::Message> drives() {
        char chunk[4096];
        ssize_t n;
        while ((n = ::recv(peer_, chunk, sizeof chunk, MSG_DONTWAIT)) > 0)
            bytes_.append(chunk, static_cast<std::size_t>(n));
        Result last;
        std::vector<wire::Message> drives;
        for (const auto& m : DecodeAll(bytes_, false, last))
            if (m.type == wire::Type::Drive) drives.push_back(m);
        EXPECT_NE(last, Result::Malformed);
        return drives;
    }

    std::unique_ptr<VirtualPort> port;

private:
    testsupport::PrivateDir dir_;
    int listener_ = -1;
    int peer_ = -1;
    std::string bytes_;
};

// One write cycle at Delay 0 changes the pins four times: select, value, levels, strobe down, up.
void OneWriteCycle() {
    boardlink::PortAddress = boardlink::Lpt1Address;
    boardlink::DelayTime = 0;
    boardlink::BuildLevelTable();
    boardlink::WritePort(0xA5, boardlink::PortA);
}

// Writes are gathered and go out together; each must arrive, in order, with the time it was made.
TEST(VirtualPortBuffer, WritesWaitForASendPointAndKeepTheirOwnTimes) {
    const struct {
        const char* what;
        std::function<void(std::unique_ptr<VirtualPort>&)> release;
    } cases[] = {
        {"a sleep of 1 ms", [](auto& p) { p->sleep(1); }},
        {"an explicit flush", [](auto& p) { p->flush(); }},
        {"the port closing", [](auto& p) { p.reset(); }},
    };
    for (const auto& c : cases) {
        RecordingBoard board;
        const std::int64_t before = boardlink::MonotonicNs();
        OneWriteCycle();
        const std::int64_t after = boardlink::MonotonicNs();
        board.port->sleep(0);  // only a yield
        EXPECT_TRUE(board.drives().empty()) << c.what << ": sent before it had to be";

        c.release(board.port);
        const auto drives = board.drives();
        ASSERT_EQ(drives.size(), 5u) << c.what;
        const std::uint8_t data[] = {0x0C, 0xAC, 0xAC, 0xA4, 0xAC};
        for (std::size_t i = 0; i < drives.size(); ++i) {
            EXPECT_EQ(drives[i].data, data[i]) << c.what << " drive " << i;
            EXPECT_GE(drives[i].time, i ? drives[i - 1].time : before) << c.what << " drive " << i;
            EXPECT_LE(drives[i].time, after) << c.what << " drive " << i;
        }
    }
}

// A timer-driven program writes and then waits in its event loop: the writes must not wait for
// the next tick.
TEST(VirtualPortBuffer, WritesThenAnIdleEventLoopReachTheBoard) {
    RecordingBoard board;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [] { OneWriteCycle(); });
    // Only the loop going idle can send them: nothing else touches the port.
    QSocketNotifier arrived(board.socket(), QSocketNotifier::Read);
    QObject::connect(&arrived, &QSocketNotifier::activated, &loop, [&] { loop.quit(); });
    QTimer::singleShot(5000, &loop, [&] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), 0) << "the writes never reached the board";
    EXPECT_EQ(board.drives().size(), 5u);
}

TEST_F(VirtualBoardTest, AFullBufferGoesOutOnItsOwnInOrder) {
    {
        RecordingBoard recorder;
        // Several times the write cycles the buffer holds, with no sleep and no read between them.
        std::size_t sent = 0;
        for (unsigned i = 0; i < 300; ++i) {
            boardlink::WritePort(i & 0xFF, boardlink::PortA);
            sent = std::max(sent, recorder.drives().size());
        }
        EXPECT_GT(sent, 0u);        // it went out on its own
        EXPECT_LT(sent, 5 * 300u);  // and the rest still waits
    }

    // Against the real board: every value lands, the last one last.
    VirtualPort real(settings("led-demo"));
    boardlink::SetPortIo(&real);
    boardlink::WriteControl(boardlink::ModeAllOutputs);
    for (unsigned i = 0; i <= 2000; ++i) boardlink::WritePort(i & 0xFF, boardlink::PortA);
    status(real);
    EXPECT_EQ(snapshot(lpt1).leds, 2000 & 0xFF);
}

TEST_F(VirtualBoardTest, SocketsAndTheirDirectoryArePrivate) {
    struct stat st {};
    ASSERT_EQ(::stat(lpt1.socketPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(lpt1.controlPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(boardlink::PrivateDirectory(dir.path).error, "");

    const std::string open = dir.path + "/open";
    ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
    ::chmod(open.c_str(), 0755);
    EXPECT_NE(boardlink::PrivateDirectory(open).error, "");
    const std::string file = dir.path + "/file";
    std::ofstream(file) << "x";
    EXPECT_NE(boardlink::PrivateDirectory(file).error, "");
    const std::string link = dir.path + "/link";
    ASSERT_EQ(::symlink(dir.path.c_str(), link.c_str()), 0);
    EXPECT_NE(boardlink::PrivateDirectory(link).error, "");

    // A second board on the same address is refused.
    BoardServer second(boardlink::Lpt1Address, dir.path);
    EXPECT_NE(second.start(), "");
}

// A board that welcomed the program and then stopped, as under SIGSTOP: it neither reads nor
// accepts any more, until resume(). Its listen queue is short, so a program that left a
// connection in it at every attempt would soon find connect() blocking.
class StoppedBoard {
public:
    StoppedBoard() {
        const std::string path = boardlink::BoardSocketPath(dir.path, boardlink::Lpt1Address);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 1), 0);
        // Should a connect() block for good, the board takes everything queued after a while, which
        // lets it go on; the test then fails on the time it took.
        watchdog_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (ended_.wait_for(lock, 6s, [this] { return done_; })) return;
            while (!ended_.wait_for(lock, 10ms, [this] { return done_; })) {
                for (int peer;
                     (peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;)
                    ::close(peer);
            }
        });
    }
    ~StoppedBoard() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        watchdog_.join();
        for (int peer : peers_) ::close(peer);
        ::close(listener_);
    }

    // Accepts the next connection and answers its hello, as a running board does.
    bool welcome(int waitMs) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, waitMs) != 1) return false;
        const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) return false;
        peers_.push_back(peer);
        boardlink::SetSocketTimeouts(peer, 2000);
        char hello[3 + wire::kMaxNameLength];
        if (::recv(peer, hello, sizeof hello, 0) <= 0) return true;
        const std::string answer = wire::EncodeWelcome();
        ::send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
        return true;
    }
    // The board runs again: every connection waiting in its queue is accepted and answered.
    int resume() {
        int waiting = 0;
        while (welcome(0)) ++waiting;
        return waiting;
    }

    testsupport::PrivateDir dir;

private:
    int listener_ = -1;
    std::vector<int> peers_;
    std::thread watchdog_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
};

// A listener that accepts nothing: connections queue until its queue is full, and then a connect
// fails at its deadline instead of waiting for the board. A connection made is blocking, private to
// this process, and each call on it is limited.
TEST(ConnectLocalTest, AFullQueueEndsTheConnectAtItsDeadline) {
    StoppedBoard board;
    const std::string path = boardlink::BoardSocketPath(board.dir.path, boardlink::Lpt1Address);
    std::vector<int> queued;
    for (int fd; queued.size() < 8 && (fd = boardlink::ConnectLocal(path, 0ms)) >= 0;) queued.push_back(fd);
    EXPECT_EQ(errno, EAGAIN);
    EXPECT_LT(queued.size(), 8u);
    ASSERT_FALSE(queued.empty());

    const std::int64_t start = boardlink::MonotonicNs();
    EXPECT_EQ(boardlink::ConnectLocal(path, 200ms), -1);
    EXPECT_EQ(errno, EAGAIN);
    const std::int64_t waited = boardlink::MonotonicNs() - start;
    EXPECT_GE(waited, 200'000'000);
    EXPECT_LT(waited, 1'500'000'000);

    const int fd = queued.front();
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    timeval limit{};
    socklen_t size = sizeof limit;
    ASSERT_EQ(::getsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, &size), 0);
    EXPECT_EQ(limit.tv_sec * 1000 + limit.tv_usec / 1000, boardlink::kSocketCallLimit.count());
    for (int q : queued) ::close(q);

    EXPECT_EQ(boardlink::ConnectLocal(board.dir.path + "/nothing.sock"), -1);
    EXPECT_EQ(errno, ENOENT);
}

// The board stops under a program that ticks: no bus call holds the program much longer than
// one socket call may (0.5 s), the event loop keeps turning, and the program waits on one
// connection instead of queueing a new one at every retry; when the board runs again it is back.
TEST(StoppedBoardTest, TheProgramStaysResponsiveAndWaitsOnOneConnection) {
    StoppedBoard board;
    VirtualPort port({board.dir.path, "dotled-demo", 50ms, 500ms});
    std::thread greeter([&] { board.welcome(5000); });
    const bool connected = port.connect(boardlink::Lpt1Address);
    greeter.join();
    ASSERT_TRUE(connected);
    const std::uint32_t before = port.boardGeneration(boardlink::Lpt1Address);
    boardlink::SetPortIo(&port);
    boardlink::PortAddress = boardlink::Lpt1Address;
    boardlink::DelayTime = 0;
    boardlink::BuildLevelTable();
    boardlink::WriteControl(boardlink::ModeAllOutputs);

    testing::internal::CaptureStderr();
    QEventLoop loop;
    QTimer ticker;
    std::int64_t longestNs = 0;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, &loop, [&] {
        const std::int64_t start = boardlink::MonotonicNs();
        boardlink::WritePort(static_cast<std::uint8_t>(ticks), boardlink::PortA);
        port.in(boardlink::Lpt1Address + 1);
        longestNs = std::max(longestNs, boardlink::MonotonicNs() - start);
        ++ticks;
    });
    ticker.start(10);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    ticker.stop();

    EXPECT_LT(longestNs, 1'500'000'000) << "one bus call held the program " << longestNs / 1'000'000 << " ms";
    // 300 ticks if nothing waited at all; the first read after the stop waits out the 0.5 s.
    EXPECT_GE(ticks, 150) << "the event loop stalled";
    EXPECT_FALSE(port.connected(boardlink::Lpt1Address));

    EXPECT_EQ(board.resume(), 1) << "connections queued at the stopped board";
    // A write needs no answer (this board answers nothing after the hello).
    for (int i = 0; i < 100 && !port.connected(boardlink::Lpt1Address); ++i)
        port.out(boardlink::Lpt1Address, 0);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(port.connected(boardlink::Lpt1Address));
    EXPECT_EQ(port.boardGeneration(boardlink::Lpt1Address), before) << "the same board came back";
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 2) << told;
    EXPECT_NE(told.find("does not answer"), std::string::npos) << told;
    EXPECT_NE(told.find("is back"), std::string::npos) << told;
    boardlink::SetPortIo(nullptr);
}

// A board at its limit of programs accepts, answers "refused: busy" and hangs up.
class RefusingBoard {
public:
    explicit RefusingBoard(const std::string& directory) {
        std::string error;
        listener_ =
            boardlink::ListenLocal(boardlink::BoardSocketPath(directory, boardlink::Lpt1Address), error);
        EXPECT_GE(listener_, 0) << error;
        refuser_ = std::thread([this] {
            while (!stop_) {
                pollfd waiting{listener_, POLLIN, 0};
                if (::poll(&waiting, 1, 20) != 1) continue;
                const int peer = ::accept(listener_, nullptr, nullptr);
                if (peer < 0) continue;
                ++refused;
                const char refusal[wire::kRefusedSize] = {static_cast<char>(wire::Type::Refused), 1};
                ::send(peer, refusal, sizeof refusal, MSG_NOSIGNAL);
                ::close(peer);
            }
        });
    }
    ~RefusingBoard() {
        stop_ = true;
        refuser_.join();
        ::close(listener_);
    }
    std::atomic<int> refused{0};

private:
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::thread refuser_;
};

// A program opening the virtual backend starts a board only where nothing listens: a busy board
// is told as such (one line naming the port) and no second board is started beside it.
TEST(OpenVirtualBoardTest, StartsABoardOnlyWhereNothingListens) {
    for (const bool busy : {true, false}) {
        testsupport::PrivateDir dir;
        std::unique_ptr<RefusingBoard> board;
        if (busy) board = std::make_unique<RefusingBoard>(dir.path);
        std::vector<std::uint16_t> started;
        VirtualPort::Settings settings{dir.path, "led-demo", 1000ms, 500ms, [&](std::uint16_t base) {
                                           started.push_back(base);
                                           return std::string("not in this test");
                                       }};
        testing::internal::CaptureStderr();
        auto port = boardlink::OpenVirtualBoard(settings);
        for (int i = 0; i < 50; ++i) {
            port->out(boardlink::Lpt1Address, static_cast<std::uint8_t>(i));
            EXPECT_EQ(port->in(boardlink::Lpt1Address + 1), 0x7F);  // an unconnected port
        }
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(port->connected(boardlink::Lpt1Address));
        if (busy) {
            EXPECT_TRUE(started.empty()) << "a second board was started beside a busy one";
            EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
            EXPECT_NE(told.find("board busy"), std::string::npos) << told;
            EXPECT_NE(told.find("LPT1 (0x378)"), std::string::npos) << told;
            // Asked again in the background, not at every access.
            EXPECT_LE(board->refused, 2);
        } else {
            EXPECT_EQ(started, std::vector<std::uint16_t>{boardlink::Lpt1Address});
            EXPECT_NE(told.find("cannot start the virtual board: not in this test"), std::string::npos)
                << told;
        }
    }
}

// The user picks LPT2 and no board runs there: the program starts one, without waiting for it,
// and reaches it; after that board went away, once more, and only once.
TEST_F(VirtualBoardTest, PickingLpt2StartsItsBoardOncePerOutage) {
    std::unique_ptr<BoardServer> lpt2;
    std::vector<std::uint16_t> started;
    VirtualPort::Settings s = settings("led-demo");
    s.startBoard = [&](std::uint16_t base) {
        started.push_back(base);
        if (lpt2) return std::string("no second start in this test");
        lpt2 = std::make_unique<BoardServer>(boardlink::Lpt2Address, dir.path);
        return lpt2->start();
    };
    VirtualPort port(s);
    ASSERT_TRUE(port.connect(boardlink::Lpt1Address));
    boardlink::SetPortIo(&port);
    boardlink::WriteControl(boardlink::ModeAllOutputs);
    status(port);
    EXPECT_TRUE(started.empty()) << "LPT1 has its board";

    testing::internal::CaptureStderr();
    boardlink::PortAddress = boardlink::Lpt2Address;
    std::int64_t longestNs = 0;
    const std::int64_t deadline = boardlink::MonotonicNs() + 5'000'000'000;
    while (!port.connected(boardlink::Lpt2Address) && boardlink::MonotonicNs() < deadline) {
        const std::int64_t start = boardlink::MonotonicNs();
        read(boardlink::PortA);  // a bus cycle on LPT2 starts its board
        longestNs = std::max(longestNs, boardlink::MonotonicNs() - start);
    }
    ASSERT_TRUE(port.connected(boardlink::Lpt2Address));
    EXPECT_EQ(started, std::vector<std::uint16_t>{boardlink::Lpt2Address});
    EXPECT_LT(longestNs, 1'000'000'000) << "an access waited for the board to come up";
    boardlink::WriteControl(boardlink::ModeAllOutputs);
    boardlink::WritePort(0x81, boardlink::PortA);
    status(port, boardlink::Lpt2Address);
    EXPECT_EQ(snapshot(*lpt2).leds, 0x81);
    const std::string starting = testing::internal::GetCapturedStderr();
    EXPECT_EQ(starting, "led-demo: starting the virtual board for LPT2 (0x278)\n");

    testing::internal::CaptureStderr();

    lpt2->stop();
    for (int i = 0; i < 20; ++i) read(boardlink::PortA);
    EXPECT_EQ(status(port, boardlink::Lpt2Address), 0x7F);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(started, (std::vector<std::uint16_t>{boardlink::Lpt2Address, boardlink::Lpt2Address}));
    EXPECT_EQ(told.find("no second start in this test"), told.rfind("no second start in this test")) << told;
}

// A program's mode word reaches every board that comes to answer on its ports: LPT2's, started by
// the first access there, and the one the program starts again after it went away. The program
// writes its mode word once, at start, on LPT1.
TEST_F(VirtualBoardTest, EveryNewBoardGetsTheProgramsModeWord) {
    std::unique_ptr<BoardServer> lpt2;
    VirtualPort::Settings s = settings("led-demo");
    s.startBoard = [&](std::uint16_t) {
        lpt2 = std::make_unique<BoardServer>(boardlink::Lpt2Address, dir.path);
        return lpt2->start();
    };
    VirtualPort port(s);
    ASSERT_TRUE(port.connect(boardlink::Lpt1Address));
    boardlink::SetPortIo(&port);
    boardlink::SetProgramModeWord(boardlink::ModeAllOutputs);
    boardlink::WriteControl(boardlink::ModeAllOutputs);
    boardlink::WritePort(0x18, boardlink::PortA);
    const std::uint32_t lpt1Board = port.boardGeneration(boardlink::Lpt1Address);

    testing::internal::CaptureStderr();
    boardlink::PortAddress = boardlink::Lpt2Address;
    const std::int64_t deadline = boardlink::MonotonicNs() + 5'000'000'000;
    while (!port.connected(boardlink::Lpt2Address) && boardlink::MonotonicNs() < deadline) {
        boardlink::WritePort(0x81, boardlink::PortA);  // the first starts the board and is lost
        status(port, boardlink::Lpt2Address);
    }
    ASSERT_TRUE(port.connected(boardlink::Lpt2Address));
    // A cycle that was under way as the board came up may have reached it half, and been warned
    // about: what counts is every cycle after that.
    lpt2->withBoard([](HostedBoard& h) { h.board.clearWarnings(); });
    boardlink::WritePort(0x81, boardlink::PortA);
    status(port, boardlink::Lpt2Address);
    board::Snapshot there = snapshot(*lpt2);
    EXPECT_EQ(there.modeWord, 0x80);
    EXPECT_EQ(there.leds, 0x81);
    EXPECT_TRUE(there.warnings.empty()) << there.warnings.front().text;

    // Gone, the program starts it again (once per outage), and the new board gets the mode word.
    const BoardServer* gone = lpt2.get();
    lpt2->stop();
    while ((lpt2.get() == gone || !port.connected(boardlink::Lpt2Address)) &&
           boardlink::MonotonicNs() < deadline + 5'000'000'000) {
        boardlink::WritePort(0x42, boardlink::PortA);
        status(port, boardlink::Lpt2Address);
    }
    ASSERT_NE(lpt2.get(), gone);
    ASSERT_TRUE(port.connected(boardlink::Lpt2Address));
    lpt2->withBoard([](HostedBoard& h) { h.board.clearWarnings(); });
    boardlink::WritePort(0x42, boardlink::PortA);
    status(port, boardlink::Lpt2Address);
    there = snapshot(*lpt2);
    EXPECT_EQ(there.modeWord, 0x80);
    EXPECT_EQ(there.leds, 0x42);
    EXPECT_TRUE(there.warnings.empty()) << there.warnings.front().text;
    testing::internal::GetCapturedStderr();

    // LPT1's board stayed: the program's next cycle there carries no mode word, which would have
    // cleared port A's latch.
    EXPECT_EQ(port.boardGeneration(boardlink::Lpt1Address), lpt1Board);
    boardlink::PortAddress = boardlink::Lpt1Address;
    boardlink::WritePort(0x01, boardlink::PortB);
    status(port);
    EXPECT_EQ(snapshot(lpt1).leds, 0x18);
}

// A board the user closed under a running program is started again by its next bus cycle, once per
// outage; the writes made while it comes up reach it in order, behind the mode word it needs.
TEST_F(VirtualBoardTest, AClosedBoardComesBackWithTheWritesMadeMeanwhile) {
    std::unique_ptr<BoardServer> again;
    std::vector<std::uint16_t> started;
    VirtualPort::Settings s = settings("led-demo");
    s.startBoard = [&](std::uint16_t base) {
        started.push_back(base);
        if (again) return std::string("no second start in this test");
        again = std::make_unique<BoardServer>(base, dir.path);  // it listens once the test starts it
        return std::string();
    };
    VirtualPort port(s);
    ASSERT_TRUE(port.connect(boardlink::Lpt1Address));
    boardlink::SetPortIo(&port);
    boardlink::SetProgramModeWord(boardlink::ModeAllOutputs);
    boardlink::WriteControl(boardlink::ModeAllOutputs);
    boardlink::WritePort(0x18, boardlink::PortA);
    status(port);

    testing::internal::CaptureStderr();
    lpt1.stop();
    EXPECT_EQ(status(port), 0x7F) << "the read that finds the board gone";
    EXPECT_TRUE(started.empty()) << "a board is started by a bus cycle, not by a read under way";
    boardlink::WritePort(0x42, boardlink::PortA);  // starts the board, and waits for it
    boardlink::WritePort(0x43, boardlink::PortB);
    ASSERT_EQ(started, std::vector<std::uint16_t>{boardlink::Lpt1Address});
    ASSERT_EQ(again->start(), "");
    const std::int64_t deadline = boardlink::MonotonicNs() + 5'000'000'000;
    while (!port.connected(boardlink::Lpt1Address) && boardlink::MonotonicNs() < deadline) port.flush();
    ASSERT_TRUE(port.connected(boardlink::Lpt1Address));
    status(port);
    const board::Snapshot there = snapshot(*again);
    EXPECT_EQ(there.modeWord, 0x80);
    EXPECT_EQ(there.leds, 0x42);
    EXPECT_EQ(there.ports[1], 0x43);
    EXPECT_TRUE(there.warnings.empty()) << there.warnings.front().text;
    // The board counted once: the program's next cycle carries no second mode word, which would
    // clear port A.
    boardlink::WritePort(0x44, boardlink::PortB);
    status(port);
    EXPECT_EQ(snapshot(*again).leds, 0x42);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("led-demo: starting the virtual board for LPT1 (0x378)\n"), std::string::npos)
        << told;
    EXPECT_EQ(told.find("no virtual board on"), told.rfind("no virtual board on")) << "told once: " << told;
    EXPECT_NE(told.find("led-demo: the board on LPT1 (0x378) is back\n"), std::string::npos) << told;
}

// The board a program starts: the one beside the program, else the first in an absolute
// directory of the search path that holds an executable one.
TEST(FindBoardProgramTest, BesideTheProgramThenOnThePath) {
    testsupport::PrivateDir root;
    const auto make = [&](const std::string& directory, bool executable) {
        std::filesystem::create_directories(root.path + "/" + directory);
        const std::string path = root.path + "/" + directory + "/vantix-board";
        std::ofstream(path) << "#!/bin/sh\n";
        ::chmod(path.c_str(), executable ? 0700 : 0600);
        return path;
    };
    const std::string beside = make("programs", true);
    make("plain", false);
    const std::string installed = make("installed", true);
    std::filesystem::create_directories(root.path + "/empty");
    const std::string r = root.path;

    const struct {
        std::string programDir;
        std::string searchPath;
        std::string expected;
    } cases[] = {
        {r + "/programs", r + "/installed", beside},
        {r + "/empty", r + "/plain:" + r + "/installed", installed},
        {r + "/empty", r + "/installed/", installed},
        {r + "/empty", "", ""},
        {r + "/empty", r + "/plain", ""},
        {r + "/empty", ":.:installed", ""},  // relative entries are not searched
    };
    const std::filesystem::path here = std::filesystem::current_path();
    std::filesystem::current_path(r);
    for (const auto& c : cases)
        EXPECT_EQ(boardlink::FindBoardProgram(c.programDir, c.searchPath.c_str()), c.expected)
            << c.searchPath;
    std::filesystem::current_path(here);
    EXPECT_EQ(boardlink::FindBoardProgram(r + "/empty", nullptr), "");
}

}  // namespace
