// The control protocol's client against a board played by the test: the other end of a socket
// pair, with its answer written before the command is asked.
#include "common/wire/controlclient.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/heldbytes.h"

namespace {

using boardlink::ControlClient;
using End = ControlClient::End;

struct Case {
    const char* name;
    std::string boardSays;                      // all the board writes
    enum { Stays, StopsWriting, Closes } then;  // what the board does after writing
    End end;
    std::string line;
    std::vector<std::string> data;
};

class ControlClientTest : public ::testing::TestWithParam<Case> {};

TEST_P(ControlClientTest, EndsTheAnswerAsTheBoardSaid) {
    const Case& c = GetParam();
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ASSERT_EQ(::write(pair[1], c.boardSays.data(), c.boardSays.size()),
              static_cast<ssize_t>(c.boardSays.size()));
    if (c.then == Case::StopsWriting) ::shutdown(pair[1], SHUT_WR);
    if (c.then == Case::Closes) ::close(pair[1]);

    ControlClient client(pair[0]);
    std::vector<std::string> data;
    const auto answer = client.ask("state", [&](const std::string& line) { data.push_back(line); });
    EXPECT_EQ(answer.end, c.end);
    EXPECT_EQ(answer.line, c.line);
    EXPECT_EQ(data, c.data);
    if (c.then != Case::Closes) {
        // What the board received: the command and its newline, nothing else.
        char received[16] = {};
        EXPECT_EQ(::read(pair[1], received, sizeof received), 6);
        EXPECT_EQ(std::string(received), "state\n");
        ::close(pair[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ControlClientTest,
    ::testing::Values(Case{"DataThenOk",
                           "module led automatic\nleds 0x09\nok\n",
                           Case::Stays,
                           End::Ok,
                           "ok",
                           {"module led automatic", "leds 0x09"}},
                      Case{"Refused",
                           "error usage: dip <1..4> on|off\n",
                           Case::Stays,
                           End::Error,
                           "error usage: dip <1..4> on|off",
                           {}},
                      // A board beyond its limit answers any command so, and closes.
                      Case{"BusyBeforeTheAnswer",
                           std::string(boardlink::kControlBusyLine) + "\n",
                           Case::Stays,
                           End::Busy,
                           std::string(boardlink::kControlBusyLine),
                           {}},
                      Case{"BusyAndClosed",
                           std::string(boardlink::kControlBusyLine) + "\n",
                           Case::Closes,
                           End::Busy,
                           std::string(boardlink::kControlBusyLine),
                           {}},
                      Case{"ClosedSilently", "", Case::Closes, End::NotSent, "", {}},
                      // The connection ends after part of an answer: lost, the data seen so far still given.
                      Case{"CutShort", "leds 0x09\nled", Case::StopsWriting, End::Lost, "", {"leds 0x09"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ControlClientTest, CutsAnOverlongLine) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    ControlClient client(pair[0]);
    const std::string longLine(200 * 1024, 'x');
    std::string answer;
    // The board writes from another end at its own pace; the socket buffer is smaller than the line.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string all = longLine + "\nok\n";
        std::size_t at = 0;
        while (at < all.size()) {
            const ssize_t n = ::write(pair[1], all.data() + at, all.size() - at);
            if (n <= 0) ::_exit(1);
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    std::vector<std::string> data;
    const auto result = client.ask("monitor", [&](const std::string& line) { data.push_back(line); });
    EXPECT_EQ(result.end, End::Ok);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].size(), 64u * 1024u);
    ::close(pair[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// A line that never ends costs the client no more than its longest line, however much of it comes.
TEST(ControlClientTest, KeepsABoundedPartOfAnUnfinishedLine) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    constexpr std::size_t kSent = 8u << 20;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string chunk(64 * 1024, 'x');
        for (std::size_t at = 0; at < kSent;) {
            const ssize_t n = ::write(pair[1], chunk.data(), chunk.size());
            if (n <= 0) ::_exit(1);
            at += static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pair[1]);  // the child's end is the only writer: its exit ends the answer
    const long long before = testsupport::HeldBytes();
    {
        ControlClient client(pair[0]);
        std::vector<std::string> data;
        const auto result = client.ask("monitor", [&](const std::string& line) { data.push_back(line); });
        EXPECT_EQ(result.end, End::Lost);
        EXPECT_TRUE(data.empty());
        EXPECT_LT(testsupport::HeldBytes() - before, 1 << 20) << "the unfinished line is kept whole";
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
