// The board's serving thread against clients that misbehave: too many, idle, never reading,
// stamping out of time, and a process out of descriptors. Every wait is bounded; no test
// measures the machine's speed.

#include "board/host/boardserver.h"
#include "board/host/controlprotocol.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "common/platform/platform.h"
#include "common/wire/boardprotocol.h"
#include "common/wire/boardsocket.h"
#include "tests/support/privatedir.h"

namespace {

using namespace std::chrono_literals;
using board::Time;
using board::host::BoardServer;
using board::host::HostedBoard;
using board::host::ServingLimits;
using board::host::StampClamp;

constexpr int kReplyTimeoutMs = 5000;  // the longest one receive may wait

int Connect(const std::string& path) {
    const int fd = boardlink::ConnectLocal(path);
    if (fd >= 0) boardlink::SetSocketTimeouts(fd, kReplyTimeoutMs);
    return fd;
}

bool SendAll(int fd, const std::string& bytes) {
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

// Everything the peer sends until it closes (or a receive times out).
std::string ReadToEnd(int fd) {
    std::string all;
    char buffer[65536];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) all.append(buffer, static_cast<std::size_t>(n));
    return all;
}

// Exactly n bytes, or fewer when the peer closes or a receive times out.
std::string ReadBytes(int fd, std::size_t n) {
    std::string got;
    char buffer[4096];
    while (got.size() < n) {
        const ssize_t k = ::recv(fd, buffer, std::min(sizeof buffer, n - got.size()), 0);
        if (k <= 0) break;
        got.append(buffer, static_cast<std::size_t>(k));
    }
    return got;
}

// The answer to one control command: the lines up to "ok" or an "error" line.
std::string Ask(int fd, const std::string& command) {
    if (!SendAll(fd, command + '\n')) return {};
    std::string answer;
    char c;
    while (::recv(fd, &c, 1, 0) == 1) {
        answer += c;
        if (c != '\n') continue;
        const std::size_t start = answer.rfind('\n', answer.size() - 2);
        const std::string last = answer.substr(start == std::string::npos ? 0 : start + 1);
        if (last == "ok\n" || last.rfind("error ", 0) == 0) break;
    }
    return answer;
}

// A write cycle as the PC makes it on the pins: register and byte out with /WR low, then /WR up.
std::array<board::PcPins, 2> WritePins(unsigned reg, std::uint8_t value) {
    const auto data = static_cast<std::uint8_t>((value & 0xF0) | 0x04 | reg);
    const auto control = static_cast<std::uint8_t>(value & 0x0F);
    return {{{data, control}, {static_cast<std::uint8_t>(data | 0x08), control}}};
}

void AppendWrite(std::string& out, std::int64_t t, unsigned reg, std::uint8_t value) {
    for (const board::PcPins& pins : WritePins(reg, value))
        boardlink::wire::AppendDrive(out, t, pins.data, pins.control);
}

constexpr unsigned kControlRegister = 3;

class Served : public ::testing::Test {
protected:
    void start(ServingLimits limits = {}) {
        server = std::make_unique<BoardServer>(0x378, dir.path, limits);
        ASSERT_EQ(server->start(), "");
    }
    void TearDown() override {
        for (int fd : fds) ::close(fd);
    }
    int control() { return keep(Connect(server->controlPath())); }
    int program() { return keep(Connect(server->socketPath())); }
    // A program that said hello and was welcomed.
    int greeted(const std::string& name) {
        const int fd = program();
        EXPECT_TRUE(SendAll(fd, boardlink::wire::EncodeHello(name)));
        EXPECT_EQ(ReadBytes(fd, boardlink::wire::kWelcomeSize).size(), boardlink::wire::kWelcomeSize);
        return fd;
    }
    // One sense round trip: true when the board answered it.
    bool roundTrip(int fd) {
        return SendAll(fd, boardlink::wire::EncodeSense(boardlink::MonotonicNs())) &&
               ReadBytes(fd, boardlink::wire::kPinsSize).size() == boardlink::wire::kPinsSize;
    }
    std::string warnings() {
        return server->withBoard([](HostedBoard& h) {
            std::string all;
            for (const board::Warning& w : h.board.warnings().recent()) all += w.text + '\n';
            return all;
        });
    }
    int keep(int fd) {
        EXPECT_GE(fd, 0);
        fds.push_back(fd);
        return fd;
    }

    testsupport::PrivateDir dir;
    std::unique_ptr<BoardServer> server;
    std::vector<int> fds;
};

TEST(StampClamp, KeepsAConnectionsStampsInOrderAndNearTheClock) {
    const struct {
        Time stamp, now, expected;
    } steps[] = {
        {100s, 100s, 100s},                                            // a true stamp
        {99s, 100s, 100s},                                             // before the previous: raised to it
        {Time::max(), 101s, 101s + StampClamp::kAhead},                // far ahead: held near the clock
        {101s, 101s, 101s + StampClamp::kAhead},                       // the next true ones wait for it
        {102s, 102s, 102s},                                            // until the clock passes it
        {Time::min(), 103s, 102s},                                     // far behind: the previous one
        {102s + StampClamp::kAhead, 102s, 102s + StampClamp::kAhead},  // just within the allowance
    };
    StampClamp clamp;
    for (const auto& s : steps)
        EXPECT_EQ(clamp(s.stamp, s.now), s.expected) << s.stamp.count() << " at " << s.now.count();

    StampClamp fresh;  // a first stamp cannot lie far before the connection either
    EXPECT_EQ(fresh(Time::min(), 100s), 100s - StampClamp::kFirstBehind);
    StampClamp other;
    EXPECT_EQ(other(95s, 100s), 95s);
}

// One LCD byte stamped a year ahead, then bytes at true times: without the clamp the controller
// stays busy for a year and drops them all.
TEST(StampClamp, AByteStampedAYearAheadDoesNotHoldTheLcd) {
    HostedBoard hosted(Time{});  // started on the clock the stamps below read
    hosted.programConnected("lcd-demo", 1s);
    StampClamp clamp;
    auto write = [&](unsigned reg, std::uint8_t value, Time stamp, Time now) {
        for (const board::PcPins& pins : WritePins(reg, value)) hosted.drive(pins, clamp(stamp, now));
    };
    // RS (PA0) high, the code's high nibble on D4..D7 (PA4..PA7), one pulse of E (PA2): a character
    // in the controller's power-on 8-bit mode.
    auto character = [&](std::uint8_t code, Time stamp, Time now) {
        write(0, static_cast<std::uint8_t>(code | 0x05), stamp, now);
        write(0, static_cast<std::uint8_t>(code | 0x01), stamp, now);
    };
    write(kControlRegister, 0x80, 1s, 1s);  // every port an output
    character(0x40, 1s + std::chrono::hours(24 * 365), 1s);
    character(0x50, 2s, 2s);
    character(0x30, 3s, 3s);
    const std::string state = board::host::RunControlCommand("state", hosted, 3s);
    EXPECT_NE(state.find("lcd 1 \"@P0"), std::string::npos) << state;
}

// The warning a mode-1 word gives carries the time the board used for it: a far stamp from the
// wire lands near the board's clock and after the connection's previous one.
TEST_F(Served, StampsFromTheWireAreClampedWhereTheyArrive) {
    start();
    const int fd = greeted("led-demo");
    const std::int64_t before = boardlink::MonotonicNs();
    std::string wire;
    AppendWrite(wire, before, kControlRegister, 0xA0);     // a true stamp
    AppendWrite(wire, LLONG_MAX, kControlRegister, 0xC0);  // far ahead
    AppendWrite(wire, LLONG_MIN, kControlRegister, 0x84);  // far behind
    ASSERT_TRUE(SendAll(fd, wire));
    ASSERT_TRUE(roundTrip(fd));
    const double elapsed = static_cast<double>(boardlink::MonotonicNs() - before) / 1e9;

    const std::string listed = Ask(control(), "warnings");
    std::map<std::string, double> at;  // seconds of each mode word's warning
    for (const char* word : {"0xa0", "0xc0", "0x84"}) {
        const auto hit = listed.find(std::string("mode word ") + word);
        ASSERT_NE(hit, std::string::npos) << listed;
        const auto lineStart = listed.rfind('\n', hit);
        at[word] =
            std::strtod(listed.c_str() + (lineStart == std::string::npos ? 0 : lineStart + 1), nullptr);
    }
    const double ahead = std::chrono::duration<double>(StampClamp::kAhead).count();
    EXPECT_GE(at["0xc0"], at["0xa0"]);
    EXPECT_LE(at["0xc0"] - at["0xa0"], elapsed + ahead + 1e-6) << listed;
    EXPECT_EQ(at["0x84"], at["0xc0"]) << listed;
}

TEST_F(Served, AConnectionBeyondTheLimitIsToldAndLogged) {
    ServingLimits limits;
    limits.maxClients = 2;
    start(limits);
    const int first = control();
    greeted("led-demo");
    ASSERT_EQ(Ask(first, "help").rfind("dip", 0), 0u);  // both are served

    testing::internal::CaptureStderr();
    const int refusedProgram = program();
    SendAll(refusedProgram, boardlink::wire::EncodeHello("dipsw-demo"));  // may find it closed already
    EXPECT_EQ(ReadToEnd(refusedProgram), std::string({static_cast<char>(0x8F), static_cast<char>(0x01)}));
    EXPECT_EQ(ReadToEnd(control()), "error board busy: too many connections\n");
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("a program could not connect"), std::string::npos) << logged;
    EXPECT_NE(logged.find("a script could not connect"), std::string::npos) << logged;
    EXPECT_NE(warnings().find("a program could not connect: the board serves 2 connections"),
              std::string::npos);

    ::close(first);  // room again
    fds.erase(fds.begin());
    bool served = false;
    for (int attempt = 0; attempt < 100 && !served; ++attempt) {
        served = Ask(control(), "help").rfind("dip", 0) == 0;
        if (!served) boardlink::PlatformSleep(10);  // the board may not have seen the close yet
    }
    EXPECT_TRUE(served);
}

// Only a whole command counts as a script's activity: one sending a byte now and then, never a
// line, is as idle as one sending nothing. Programs are never cut off for being quiet.
TEST_F(Served, AnIdleScriptConnectionIsClosedAndAnActiveOneIsNot) {
    ServingLimits limits;
    limits.controlIdle = 1s;
    start(limits);
    const int idle = control();
    ASSERT_TRUE(SendAll(idle, "sta"));  // no complete command
    const int trickling = control();
    const int quietProgram = greeted("led-demo");
    const int active = control();
    const std::int64_t until = boardlink::MonotonicNs() + 1'500'000'000;
    while (boardlink::MonotonicNs() < until) {
        ASSERT_EQ(Ask(active, "help").rfind("dip", 0), 0u);
        SendAll(trickling, "s");  // fails once the board has closed it
        boardlink::PlatformSleep(50);
    }
    EXPECT_EQ(ReadToEnd(idle), "error no command for 1 s: closing\n");
    // Closed while it was still sending, not a second after it stopped.
    char said[256];
    const ssize_t n = ::recv(trickling, said, sizeof said, MSG_DONTWAIT);
    EXPECT_EQ(std::string(said, static_cast<std::size_t>(std::max<ssize_t>(n, 0))),
              "error no command for 1 s: closing\n");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(roundTrip(quietProgram)) << i;
    EXPECT_EQ(server->withBoard([](HostedBoard& h) { return h.programsConnected(); }), 1);
}

// A script's connection ending is not a program's: the programs connected stay as they were.
TEST_F(Served, AScriptLeavingLeavesTheProgramsConnected) {
    start();
    const int led = greeted("led-demo");
    const int script = control();
    ASSERT_EQ(Ask(script, "dip 1 on"), "ok\n");
    ::close(script);
    fds.erase(std::find(fds.begin(), fds.end(), script));
    // The board takes the close before it answers a command sent after it.
    ASSERT_EQ(Ask(control(), "dip 2 on"), "ok\n");
    ASSERT_TRUE(roundTrip(led));
    const auto [programs, names] =
        server->withBoard([](HostedBoard& h) { return std::pair(h.programsConnected(), h.connected); });
    EXPECT_EQ(programs, 1);
    EXPECT_EQ(names, std::vector<std::string>{"led-demo"});
}

// Answers a client leaves unread wait in its buffer while everyone else is served; all of them
// reach it when it reads at last, unless they pile beyond the bound, which cuts it off.
TEST_F(Served, ASlowReaderDelaysNobodyAndIsCutOffBeyondItsBound) {
    ServingLimits limits;
    limits.maxPendingOutput = 1 << 20;
    start(limits);
    const std::size_t stateSize = Ask(control(), "state").size();
    // More than the socket itself holds, well within the bound.
    long socketBuffer = 212992;
    std::ifstream("/proc/sys/net/core/wmem_default") >> socketBuffer;
    const std::size_t within =
        (static_cast<std::size_t>(socketBuffer) + limits.maxPendingOutput / 8) / stateSize;
    std::string commands;
    for (std::size_t i = 0; i < within; ++i) commands += "state\n";

    const int slow = control();
    ASSERT_TRUE(SendAll(slow, commands));
    const int fast = greeted("led-demo");
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(roundTrip(fast));
    ASSERT_EQ(Ask(control(), "dip 1 on"), "ok\n");
    std::string partial;  // a line not yet complete
    std::size_t oks = 0;
    char buffer[65536];
    while (oks < within) {
        const ssize_t n = ::recv(slow, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0) << "cut off after " << oks << " of " << within << " answers";
        partial.append(buffer, static_cast<std::size_t>(n));
        std::size_t start = 0;
        for (std::size_t end; (end = partial.find('\n', start)) != std::string::npos; start = end + 1)
            if (partial.compare(start, end - start, "ok") == 0) ++oks;
        partial.erase(0, start);
    }

    // Now beyond the bound: the board hangs up on it, and the others go on.
    std::string flood;
    for (std::size_t i = 0; i < 2 * limits.maxPendingOutput / stateSize; ++i) flood += "state\n";
    testing::internal::CaptureStderr();
    SendAll(slow, flood);
    // Its commands run one a round while the program is served, until its answers pile beyond
    // the bound and the board hangs up.
    const std::int64_t deadline = boardlink::MonotonicNs() + kReplyTimeoutMs * 1'000'000LL;
    for (pollfd hungUp{slow, 0, 0}; !(hungUp.revents & POLLHUP) && boardlink::MonotonicNs() < deadline;
         ::poll(&hungUp, 1, 0))
        ASSERT_TRUE(roundTrip(fast));
    const std::size_t got = ReadToEnd(slow).size();
    EXPECT_LT(got, flood.size() / 6 * stateSize);
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("a script was cut off"), std::string::npos) << logged;
    EXPECT_TRUE(roundTrip(fast));
}

// Each operation is credited to the connection that made it, not to the one that connected last.
TEST_F(Served, OperationsBelongToTheProgramThatMadeThem) {
    start();
    const int led = greeted("led-demo");
    std::string writes;
    AppendWrite(writes, boardlink::MonotonicNs(), kControlRegister, 0x80);
    ASSERT_TRUE(SendAll(led, writes));
    ASSERT_TRUE(roundTrip(led));
    const int bus = greeted("vantix-bus");
    writes.clear();
    AppendWrite(writes, boardlink::MonotonicNs(), 0, 0x02);
    ASSERT_TRUE(SendAll(bus, writes));
    ASSERT_TRUE(roundTrip(bus));
    writes.clear();
    AppendWrite(writes, boardlink::MonotonicNs(), 0, 0x04);
    ASSERT_TRUE(SendAll(led, writes));
    ASSERT_TRUE(roundTrip(led));
    greeted("led-demo");
    const std::string rows = Ask(control(), "monitor 3");
    EXPECT_NE(rows.find("LPT1 vantix-bus write  PA 0x02"), std::string::npos) << rows;
    EXPECT_NE(rows.find("LPT1 led-demo write  PA 0x04"), std::string::npos) << rows;
    const std::string at = Ask(control(), "at led-demo#1 100000");
    EXPECT_NE(at.find("led-demo write  PA 0x04"), std::string::npos) << at;
}

// A script's commands run one a round: one that sends thousands at once waits for its answers
// while a program and another script are answered, and still gets every answer, in order. One
// read of its socket (4 KB) holds about 680 of them.
TEST_F(Served, AScriptSendingManyCommandsStarvesNobody) {
    start();
    constexpr std::size_t kCommands = 3000;
    std::string commands;
    for (std::size_t i = 0; i < kCommands; ++i)
        commands += i % 2 ? std::string("state\n") : "bogus " + std::to_string(i) + '\n';
    const int flooding = control();
    ASSERT_TRUE(SendAll(flooding, commands));
    const int fast = greeted("led-demo");
    ASSERT_TRUE(roundTrip(fast));
    ASSERT_EQ(Ask(control(), "dip 1 on"), "ok\n");
    std::string answers;
    char buffer[65536];
    for (ssize_t n; (n = ::recv(flooding, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;)
        answers.append(buffer, static_cast<std::size_t>(n));
    const auto answered = [&answers] {
        long ends = 0;  // "ok" and "error ..." lines
        for (std::size_t at = 0, end; (end = answers.find('\n', at)) != std::string::npos; at = end + 1)
            ends += answers.compare(at, end - at, "ok") == 0 || answers.compare(at, 6, "error ") == 0;
        return ends;
    };
    EXPECT_LT(answered(), 680) << "the program and the other script waited for a whole read's commands";
    while (answered() < static_cast<long>(kCommands)) {
        const ssize_t n = ::recv(flooding, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0) << answered() << " answers";
        answers.append(buffer, static_cast<std::size_t>(n));
    }
    // In order: the last answer is the last command's.
    EXPECT_TRUE(answers.ends_with("ok\n")) << answers.substr(answers.size() - 80);
    EXPECT_NE(answers.find("error unknown command 'bogus'; see help\n"), std::string::npos);
}

// Out of descriptors, accept fails while the connection waits: the board must not spin on it.
TEST_F(Served, OutOfDescriptorsTheListenersRestAndTheConnectedAreServed) {
    start();
    const int connected = control();
    ASSERT_EQ(Ask(connected, "help").rfind("dip", 0), 0u);  // accepted
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
    testing::internal::CaptureStderr();  // its file first: no descriptor is left after this
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    for (int fd; (fd = ::dup(connected)) >= 0;) filler.push_back(fd);
    ASSERT_EQ(errno, EMFILE);
    ::close(filler.back());  // room for one more: the waiting client's own socket
    filler.pop_back();

    const int waiting = boardlink::ConnectLocal(server->controlPath());
    const std::uint64_t attemptsBefore = server->acceptAttempts();
    boardlink::PlatformSleep(500);
    const std::uint64_t attempts = server->acceptAttempts() - attemptsBefore;
    const std::string answer = Ask(connected, "state");

    for (int fd : filler) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    const std::string logged = testing::internal::GetCapturedStderr();
    ASSERT_GE(waiting, 0);
    keep(waiting);
    boardlink::SetSocketTimeouts(waiting, kReplyTimeoutMs);

    EXPECT_LE(attempts, 20u) << "accept was retried without rest";
    EXPECT_GE(attempts, 1u);
    EXPECT_NE(answer.find("\nok\n"), std::string::npos) << answer;
    EXPECT_NE(logged.find("cannot accept a connection: Too many open files"), std::string::npos) << logged;
    EXPECT_EQ(Ask(waiting, "help").rfind("dip", 0), 0u);  // accepted once descriptors are free
}

}  // namespace
