// The board's sockets let no other user in: the private directory keeps them from reaching the
// sockets at all, and with the directory opened up for the test, the board itself hangs up on them.
// Needs root to act as another user; skipped otherwise.

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "board/host/boardserver.h"
#include "common/wire/boardprotocol.h"
#include "common/wire/boardsocket.h"
#include "tests/support/privatedir.h"

namespace {

// What the other user's client got.
enum Outcome { kAnswered = 0, kHungUp = 1, kNoEntry = 2, kSetupFailed = 3 };

// Forks a client that becomes the user, connects to the socket, sends the bytes and waits for an
// answer. Only system calls run in the child.
Outcome TryAs(uid_t uid, gid_t gid, const std::string& path, const std::string& bytes) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const pid_t pid = ::fork();
    if (pid < 0) return kSetupFailed;
    if (pid == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) ::_exit(kSetupFailed);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) ::_exit(kSetupFailed);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(kNoEntry);
        timeval wait{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        char answer[64];
        ::_exit(::recv(fd, answer, sizeof answer, 0) > 0 ? kAnswered : kHungUp);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? static_cast<Outcome>(WEXITSTATUS(status)) : kSetupFailed;
}

TEST(OtherUser, IsKeptOutOfTheBoardsSockets) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "no user nobody";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;

    testsupport::PrivateDir dir;
    board::host::BoardServer server(0x378, dir.path);
    ASSERT_EQ(server.start(), "");
    const std::string hello = boardlink::wire::EncodeHello("led-demo") + boardlink::wire::EncodeSense(1);

    // As the board leaves them: the directory (0700) is closed to everyone else.
    EXPECT_EQ(TryAs(uid, gid, server.controlPath(), "state\n"), kNoEntry);
    EXPECT_EQ(TryAs(uid, gid, server.socketPath(), hello), kNoEntry);

    // Opened up for this test only: the connection is made, and the board hangs up unanswered.
    ASSERT_EQ(::chmod(dir.path.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(server.controlPath().c_str(), 0666), 0);
    ASSERT_EQ(::chmod(server.socketPath().c_str(), 0666), 0);
    EXPECT_EQ(TryAs(uid, gid, server.controlPath(), "state\n"), kHungUp);
    EXPECT_EQ(TryAs(uid, gid, server.socketPath(), hello), kHungUp);
    // Nothing the other user sent reached the board.
    const auto program = [&] {
        return server.withBoard([](board::host::HostedBoard& h) { return h.program; });
    };
    EXPECT_EQ(program(), "");

    // The test's own user, the same way, is answered: the refusal is the board's.
    EXPECT_EQ(TryAs(::getuid(), ::getgid(), server.controlPath(), "state\n"), kAnswered);
    EXPECT_EQ(TryAs(::getuid(), ::getgid(), server.socketPath(), hello), kAnswered);
    EXPECT_EQ(program(), "led-demo");
    server.stop();
}

}  // namespace
