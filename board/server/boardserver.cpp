/*
 * Runs the board's server for one port base on a background thread. An exclusive lock file lets
 * only one server hold a base. Two listening sockets take program connections, which carry wire
 * messages that drive and sense the hosted board, and control connections, which carry text lines
 * answered by RunControlCommand. start must succeed before serve runs. stop wakes the thread
 * through a pipe, joins it, closes every descriptor and, if it held the lock, removes the socket
 * files.
 */
#include "boardserver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "boardprotocol.h"
#include "boardsocket.h"
#include "platform.h"

namespace board::server {

namespace {
constexpr std::size_t kMaxClients = 64;
constexpr std::size_t kMaxControlLine = 512;
constexpr int kSendTimeoutMs = 200;  // a client that does not take its answers is dropped

// Sends until every byte has gone, retrying on EINTR. MSG_NOSIGNAL turns a closed peer into an
// error rather than SIGPIPE. A failed or zero send, including one that hits the timeout set in
// accept, returns false, and the caller then drops the client.
bool sendAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Board time comes from the monotonic clock in nanoseconds.
Time now() {
    return Time(boardlink::MonotonicNs());
}
}  // namespace

struct BoardServer::Client {
    int fd = -1;
    bool control = false;
    boardlink::wire::ProgramStreamDecoder decoder;  // programs
    std::string line;                               // control: the line so far
    bool overlong = false;                          // control: the line is being skipped
    bool greeted = false;                           // programs: its hello was taken
    // The client owns its socket, so removing it from clients_ closes the socket.
    ~Client() {
        if (fd >= 0) ::close(fd);
    }
};

BoardServer::BoardServer(std::uint16_t base, std::string directory)
    : base_(base),
      directory_(std::move(directory)),
      socketPath_(boardlink::BoardSocketPath(directory_, base)),
      controlPath_(boardlink::ControlSocketPath(directory_, base)) {}

BoardServer::~BoardServer() {
    stop();
}

std::string BoardServer::start() {
    const std::string lockPath = boardlink::BoardLockPath(directory_, base_);
    // O_NOFOLLOW refuses a symlink at the lock path, and the file is created with mode 0600.
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) return "cannot open " + lockPath + ": " + std::strerror(errno);
    // LOCK_NB makes a second server on the same base fail at once rather than wait.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd_);
        lockFd_ = -1;
        return "a board on " + boardlink::PortLabel(base_) + " is already running";
    }
    std::string error;
    programListener_ = boardlink::ListenLocal(socketPath_, error);
    // The control listener is opened only if the program listener succeeded, so error holds the
    // first failure.
    if (programListener_ >= 0) controlListener_ = boardlink::ListenLocal(controlPath_, error);
    if (controlListener_ < 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        // A listener failure has already filled error; only a pipe2 failure leaves error empty and
        // reports errno.
        if (error.empty()) error = std::string("pipe: ") + std::strerror(errno);
        // stop closes whatever was opened and, since the lock is held, unlinks both socket paths.
        stop();
        return error;
    }
    thread_ = std::thread([this] { serve(); });
    return {};
}

void BoardServer::stop() {
    if (thread_.joinable()) {
        const char byte = 1;
        // One byte on the wake pipe makes poll return on entry 0, so serve exits and the join
        // completes.
        [[maybe_unused]] auto n = ::write(wake_[1], &byte, 1);
        thread_.join();
    }
    clients_.clear();
    for (int* fd : {&programListener_, &controlListener_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    if (lockFd_ >= 0) {
        // Only the holder of the lock removes the sockets: they are its own.
        ::unlink(socketPath_.c_str());
        ::unlink(controlPath_.c_str());
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

void BoardServer::serve() {
    std::vector<pollfd> fds;
    for (;;) {
        fds.clear();
        // The order is fixed: wake pipe, program listener, control listener, then one entry per
        // client in clients_ order, so fds[3 + i] belongs to clients_[i].
        fds.push_back({wake_[0], POLLIN, 0});
        fds.push_back({programListener_, POLLIN, 0});
        fds.push_back({controlListener_, POLLIN, 0});
        for (const auto& c : clients_) fds.push_back({c->fd, POLLIN, 0});
        // With a timeout of -1, poll waits without limit. EINTR polls again; any other error ends
        // the thread.
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "vantix-board: poll: %s\n", std::strerror(errno));
            return;
        }
        if (fds[0].revents) return;
        // Clients first: their entries follow the listeners, and accepting changes the list.
        std::vector<std::unique_ptr<Client>> kept;
        // POLLIN is checked before hang-up, so a closing client's last bytes are still handled
        // before recv reports 0.
        for (std::size_t i = 0; i < clients_.size(); ++i) {
            Client& c = *clients_[i];
            const short events = fds[3 + i].revents;
            bool keep = true;
            if (events & POLLIN)
                keep = c.control ? readControl(c) : readProgram(c);
            else if (events & (POLLHUP | POLLERR | POLLNVAL))
                keep = false;
            // Only a client that sent hello was counted, so only such a client is taken off
            // programsConnected when dropped.
            if (keep)
                kept.push_back(std::move(clients_[i]));
            else if (c.greeted)
                withBoard([](HostedBoard& h) { --h.programsConnected; });
        }
        clients_ = std::move(kept);
        // New clients are added after the list is rebuilt, and they are polled from the next
        // round.
        if (fds[1].revents & POLLIN) accept(programListener_, false);
        if (fds[2].revents & POLLIN) accept(controlListener_, true);
    }
}

void BoardServer::accept(int listener, bool control) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // Only this user's processes may drive or script the board.
    if (!boardlink::PeerIsSelf(fd) || clients_.size() >= kMaxClients) {
        ::close(fd);
        return;
    }
    boardlink::SetSocketTimeouts(fd, kSendTimeoutMs);
    auto client = std::make_unique<Client>();
    client->fd = fd;
    client->control = control;
    clients_.push_back(std::move(client));
}

bool BoardServer::readProgram(Client& c) {
    char buffer[16384];
    // Each poll event gets one non-blocking recv. EAGAIN or EINTR keeps the client, and 0 means
    // the peer closed.
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    if (n == 0) return false;
    // The decoder buffers partial messages; next yields each whole message in turn.
    c.decoder.feed(buffer, static_cast<std::size_t>(n));
    std::string replies;
    using Result = boardlink::wire::ProgramStreamDecoder::Result;
    Result result;
    boardlink::wire::Message m;
    {
        // The board is locked once for every message in this read. Replies are collected and sent
        // after unlocking, so a slow client does not hold the board.
        std::lock_guard lock(mutex_);
        while ((result = c.decoder.next(m)) == Result::Message) {
            switch (m.type) {
                case boardlink::wire::Type::Hello:
                    hosted_.programConnected(m.name, now());
                    // A repeated hello updates the program but is counted once.
                    if (!c.greeted) ++hosted_.programsConnected;
                    c.greeted = true;
                    replies += boardlink::wire::EncodeWelcome();
                    break;
                case boardlink::wire::Type::Drive:
                    hosted_.drive({m.data, m.control}, Time(m.time));
                    break;
                case boardlink::wire::Type::Sense: {
                    const BoardPins pins = hosted_.sense(Time(m.time));
                    replies += boardlink::wire::EncodePins(pins.control, pins.status);
                    break;
                }
                // Other message types are ignored.
                default:
                    break;
            }
        }
    }
    if (!replies.empty() && !sendAll(c.fd, replies)) return false;
    // Replies to the messages decoded before the fault are sent first; then the client is dropped.
    if (result == Result::Malformed) {
        std::fprintf(stderr, "vantix-board: %s: a program was cut off: %s\n",
                     boardlink::PortLabel(base_).c_str(), c.decoder.error().c_str());
        return false;
    }
    return true;
}

bool BoardServer::readControl(Client& c) {
    char buffer[4096];
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0) return errno == EAGAIN || errno == EINTR;
    if (n == 0) return false;
    std::string answers;
    // A partial line stays in c.line across reads. A line longer than kMaxControlLine is kept cut
    // short and flagged, and at its newline it gets an error instead of being run.
    for (ssize_t i = 0; i < n; ++i) {
        const char ch = buffer[i];
        if (ch != '\n') {
            if (c.line.size() < kMaxControlLine)
                c.line += ch;
            else
                c.overlong = true;
            continue;
        }
        if (c.overlong) {
            answers += "error line longer than " + std::to_string(kMaxControlLine) + " bytes\n";
        } else {
            std::lock_guard lock(mutex_);
            answers += RunControlCommand(c.line, hosted_, now());
        }
        c.line.clear();
        c.overlong = false;
    }
    // A read with no newline produces no answers and keeps the client.
    return answers.empty() || sendAll(c.fd, answers);
}

}  // namespace board::server
