/*
 * Places the board's sockets and files, and connects or listens on them. PrivateDirectory accepts
 * only a directory of the user's own with mode 0700. The path functions name one file per port
 * base inside it. ConnectLocal gives up on a full listener queue after queueWait and on a peer of
 * another user. ListenLocal replaces a stale socket file and creates the new one readable by its
 * owner only.
 */
#include "common/wire/boardsocket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/text/hextext.h"
#include "common/wire/addresses.h"

namespace boardlink {

namespace {

bool fillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, so the path has to be strictly shorter.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::string fileName(const std::string& directory, const char* stem, std::uint16_t base, const char* suffix) {
    char name[40];
    // The base as three hex digits: 0x378 gives "board-378.sock".
    std::snprintf(name, sizeof name, "%s-%03x.%s", stem, base, suffix);
    return directory + "/" + name;
}

}  // namespace

SocketDirectory PrivateDirectory(const std::string& path) {
    // An existing path is accepted here and judged by the checks below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return {{}, "cannot create " + path + ": " + std::strerror(errno)};
    struct stat st {};
    // lstat does not follow a symbolic link, so a link in the directory's place fails the
    // directory test.
    if (::lstat(path.c_str(), &st) != 0) return {{}, "cannot inspect " + path + ": " + std::strerror(errno)};
    if (!S_ISDIR(st.st_mode)) return {{}, path + " is not a directory"};
    if (st.st_uid != ::getuid()) return {{}, path + " belongs to another user"};
    // Any group or other permission bit refuses the directory.
    if ((st.st_mode & 077) != 0) return {{}, path + " is open to other users (mode must be 0700)"};
    return {path, {}};
}

SocketDirectory BoardSocketDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An empty XDG_RUNTIME_DIR counts as unset.
    if (runtime && *runtime) return PrivateDirectory(std::string(runtime) + "/vantix5");
    return PrivateDirectory("/tmp/vantix5-" + std::to_string(::getuid()));
}

std::string BoardSocketPath(const std::string& directory, std::uint16_t base) {
    return fileName(directory, "board", base, "sock");
}
std::string ControlSocketPath(const std::string& directory, std::uint16_t base) {
    return fileName(directory, "board", base, "ctl");
}
std::string BoardLockPath(const std::string& directory, std::uint16_t base) {
    return fileName(directory, "board", base, "lock");
}
std::string BoardStartFailurePath(const std::string& directory, std::uint16_t base) {
    return fileName(directory, "board", base, "failed");
}

std::string PortLabel(std::uint16_t base) {
    const std::string hex = common::text::HexText(base, 3);
    if (base == Lpt1Address) return "LPT1 (" + hex + ")";
    if (base == Lpt2Address) return "LPT2 (" + hex + ")";
    return hex;
}

bool PeerIsSelf(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // The peer's credentials as the kernel recorded them; when they cannot be read, the peer
    // counts as someone else.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
    return credentials.uid == ::getuid();
}

void SetSocketTimeouts(int fd, int milliseconds) {
    // 1500 ms becomes 1 s and 500000 µs.
    timeval tv{milliseconds / 1000, (milliseconds % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

int ConnectLocal(const std::string& path, std::chrono::milliseconds queueWait) {
    using Clock = std::chrono::steady_clock;
    constexpr int kQueuePollMs = 10;
    sockaddr_un address;
    if (!fillAddress(path, address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // Not blocking: a listener that stopped accepting has a full queue, and a blocking connect
    // would wait for it without end. A local connect either completes at once or finds the queue full.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    const Clock::time_point deadline = Clock::now() + queueWait;
    int result;
    // On a full queue the connect fails with EAGAIN and is retried every 10 ms until the deadline;
    // a queueWait of zero allows one attempt.
    while ((result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address)) != 0 &&
           (errno == EAGAIN || errno == EINTR) && Clock::now() < deadline)
        ::poll(nullptr, 0, kQueuePollMs);
    // errno is kept before close can change it.
    int failure = result != 0 ? errno : 0;
    if (failure == 0 && !PeerIsSelf(fd)) failure = EPERM;
    // Blocking again, so that later reads and writes wait, bounded only by the timeouts below.
    if (failure == 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) failure = errno;
    if (failure != 0) {
        ::close(fd);
        errno = failure;
        return -1;
    }
    SetSocketTimeouts(fd, static_cast<int>(kSocketCallLimit.count()));
    return fd;
}

int ListenLocal(const std::string& path, std::string& error) {
    sockaddr_un address;
    if (!fillAddress(path, address)) {
        error = "socket path too long: " + path;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    // The caller holds the address's lock, so a socket file left here belongs to a board that died.
    ::unlink(path.c_str());
    // With umask 0177 the socket file has no group or other bits from the moment bind creates it.
    const mode_t previous = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::umask(previous);
    // errno names whichever of bind, chmod or listen failed; the listening socket stays
    // non-blocking, so accept never waits.
    if (bound != 0 || ::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace boardlink
