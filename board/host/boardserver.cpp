/*
 * Serves one board address on a single thread: poll watches a wake pipe, the program and control
 * listeners, and every client. Programs send a binary stream decoded into hello, drive and sense
 * messages applied to the hosted board under mutex_; scripts send text lines, run one per round.
 * start takes an exclusive file lock, opens the listeners and the wake pipe, then starts the
 * thread; stop wakes and joins it, closes everything and removes the socket files only if it held
 * the lock. Answers queue per client and are sent without blocking; a client whose queue grows
 * past the limit is dropped.
 */
#include "board/host/boardserver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QLoggingCategory>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "board/host/controlprotocol.h"
#include "common/platform/platform.h"
#include "common/wire/addresses.h"
#include "common/wire/boardprotocol.h"
#include "common/wire/boardsocket.h"
#include "common/wire/controlclient.h"

namespace board::host {

// Connections coming and going, greetings, scripts cut off: off unless asked for with
// QT_LOGGING_RULES="vantix.board.server.debug=true".
Q_LOGGING_CATEGORY(lcServer, "vantix.board.server", QtInfoMsg)

namespace {
// Longer lines are skipped up to their newline and answered with an error.
constexpr std::size_t kMaxControlLine = 512;

Time now() {
    return Time(boardlink::MonotonicNs());
}

// Rounds up so poll never wakes before the deadline: 1.2 ms gives 2.
int Milliseconds(Time t) {
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(t).count());
}

// 2000 ms reads "2 s", 1500 ms reads "1500 ms".
std::string Spoken(std::chrono::milliseconds d) {
    return d.count() % 1000 == 0 ? std::to_string(d.count() / 1000) + " s"
                                 : std::to_string(d.count()) + " ms";
}

bool SetNonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}
}  // namespace

// The result lies between now + kAhead and a floor that is now - kFirstBehind for the first stamp
// and the previous result afterwards; max comes last, so the floor wins and results never go
// backwards. Example with kAhead ≥ 0: previous 100, now 200, stamp 50 gives 100.
Time StampClamp::operator()(Time stamp, Time now) {
    const Time floor = started_ ? previous_ : now - kFirstBehind;
    const Time t = std::max(std::min(stamp, now + kAhead), floor);
    started_ = true;
    previous_ = t;
    return t;
}

struct BoardServer::Client {
    int fd = -1;
    bool control = false;
    boardlink::wire::ProgramStreamDecoder decoder;  // programs
    StampClamp stamps;                              // programs
    std::string input;                              // control: received, not yet run
    bool ended = false;                             // control: the script sent all it will
    std::string line;                               // control: the line so far
    bool overlong = false;                          // control: the line is being skipped
    bool greeted = false;                           // programs: its hello was taken
    std::uint16_t program = 0;                      // programs: its connection in the history
    std::string name;                               // programs: as its hello gave it
    Time lastCommand{};                             // control: connected, or the last complete line
    std::string out;                                // answers not yet taken by the client
    ~Client() {
        if (fd >= 0) ::close(fd);
    }
};

BoardServer::BoardServer(std::uint16_t base, std::string directory, ServingLimits limits)
    : base_(base),
      directory_(std::move(directory)),
      limits_(limits),
      socketPath_(boardlink::BoardSocketPath(directory_, base)),
      controlPath_(boardlink::ControlSocketPath(directory_, base)) {
    // Only Lpt2Address is named LPT2; every other base is LPT1.
    hosted_.history.setBoardName(base == boardlink::Lpt2Address ? "LPT2" : "LPT1");
}

BoardServer::~BoardServer() {
    stop();
}

std::string BoardServer::label() const {
    return boardlink::PortLabel(base_);
}

std::string BoardServer::start() {
    // Process-wide: a vanished peer makes send fail with EPIPE, and an oversized file write fail,
    // instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    const std::string lockPath = boardlink::BoardLockPath(directory_, base_);
    // O_NOFOLLOW refuses a symbolic link at the lock path.
    lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) return "cannot open " + lockPath + ": " + std::strerror(errno);
    // Non-blocking: a second process fails at once. The lock is held until stop closes lockFd_.
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd_);
        lockFd_ = -1;
        return "a board on " + label() + " is already running";
    }
    std::string error;
    programListener_ = boardlink::ListenLocal(socketPath_, error);
    // The control listener is opened only after the program listener succeeded; error keeps the
    // first failure.
    if (programListener_ >= 0) controlListener_ = boardlink::ListenLocal(controlPath_, error);
    // A connection that goes away between poll and accept must not leave accept waiting.
    if (controlListener_ >= 0 && (!SetNonBlocking(programListener_) || !SetNonBlocking(controlListener_)))
        error = std::string("listen: ") + std::strerror(errno);
    if (!error.empty() || controlListener_ < 0 || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error.empty()) error = std::string("pipe: ") + std::strerror(errno);
        // stop closes whatever was opened, and since the lock is held, also removes the socket
        // files.
        stop();
        return error;
    }
    // The thread starts last; serve uses the descriptors and clients_ without locking, so nothing
    // else touches them until stop joins it.
    thread_ = std::thread([this] { serve(); });
    return {};
}

void BoardServer::stop() {
    if (thread_.joinable()) {
        const char byte = 1;
        // The byte makes fds[0] readable, and serve returns on any event there.
        [[maybe_unused]] auto n = ::write(wake_[1], &byte, 1);
        thread_.join();
    }
    // Each Client's destructor closes its socket.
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
        const Time before = now();
        // After a resource failure in accept, the listeners rest until listenAgain_.
        const bool listening = before >= listenAgain_;
        fds.clear();
        fds.push_back({wake_[0], POLLIN, 0});
        // Resting listeners stay in the list, asking for nothing, so that the indices hold.
        const short listen = listening ? POLLIN : 0;
        fds.push_back({programListener_, listen, 0});
        fds.push_back({controlListener_, listen, 0});
        Time wakeAt = Time::max();
        if (!listening) wakeAt = listenAgain_;
        bool linesWaiting = false;
        for (const auto& c : clients_) {
            // A script's commands run one a round, so a script that sends many waits for its
            // answers while the programs and the other scripts are served; until its waiting
            // lines have run, it is not read further and its sends block.
            const bool waiting = c->control && c->input.find('\n') != std::string::npos;
            linesWaiting = linesWaiting || waiting;
            const short in = waiting || c->ended ? 0 : POLLIN;
            fds.push_back({c->fd, static_cast<short>(in | (c->out.empty() ? 0 : POLLOUT)), 0});
            // Every script's idle deadline bounds the wait.
            if (c->control) wakeAt = std::min(wakeAt, c->lastCommand + limits_.controlIdle);
        }
        // Timeout zero: poll only gathers events, and the waiting lines run this round.
        if (linesWaiting) wakeAt = before;
        // -1 waits without limit when no deadline is pending.
        const int timeout = wakeAt == Time::max() ? -1 : std::max(0, Milliseconds(wakeAt - before));
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "vantix-board: poll: %s\n", std::strerror(errno));
            return;
        }
        // Returns without closing; stop does the closing after join.
        if (fds[0].revents) return;
        const Time t = now();
        // Clients first: their entries follow the listeners, and accepting changes the list.
        std::vector<std::unique_ptr<Client>> kept;
        for (std::size_t i = 0; i < clients_.size(); ++i) {
            Client& c = *clients_[i];
            // Entries 0..2 are the pipe and listeners; clients follow in clients_ order, unchanged
            // since the list was built.
            const short events = fds[3 + i].revents;
            bool keep = true;
            if (events & POLLIN)
                keep = c.control ? readControl(c) : readProgram(c);
            else if (events & (POLLERR | POLLNVAL) || (events & POLLHUP && !c.ended))
                keep = false;
            // Runs at most one line, even without an event for this client, so lines received
            // earlier keep running.
            if (keep && c.control) keep = runControlLine(c);
            if (keep && (events & POLLOUT)) keep = flush(c);
            if (keep && c.control && t >= c.lastCommand + limits_.controlIdle) {
                c.out += "error no command for " + Spoken(limits_.controlIdle) + ": closing\n";
                flush(c);
                keep = false;
            }
            if (!keep)
                qCDebug(lcServer, "%s: %s %s left (fd %d)", label().c_str(), c.control ? "script" : "program",
                        c.name.c_str(), c.fd);
            if (keep)
                kept.push_back(std::move(clients_[i]));
            else if (c.greeted)
                withBoard([&](HostedBoard& h) {
                    const auto it = std::find(h.connected.begin(), h.connected.end(), c.name);
                    if (it != h.connected.end()) h.connected.erase(it);
                });
        }
        // Accepting comes after, so new clients get poll entries from the next round.
        clients_ = std::move(kept);
        if (fds[1].revents & POLLIN) accept(programListener_, false);
        if (fds[2].revents & POLLIN) accept(controlListener_, true);
    }
}

void BoardServer::accept(int listener, bool control) {
    ++acceptAttempts_;
    // Accepted sockets are non-blocking, as every read and send here assumes.
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        const int why = errno;
        // Only resource exhaustion backs off; other failures, such as a connection gone before
        // accept, just return.
        if (why == EMFILE || why == ENFILE || why == ENOBUFS || why == ENOMEM) {
            // The connection stays in the backlog; polling for it now would only spin.
            listenAgain_ = now() + limits_.acceptBackoff;
            // Reported once per failing streak; a successful accept resets it.
            if (!acceptFailing_)
                std::fprintf(stderr,
                             "vantix-board: %s: cannot accept a connection: %s; trying again every %s\n",
                             label().c_str(), std::strerror(why), Spoken(limits_.acceptBackoff).c_str());
            acceptFailing_ = true;
        }
        return;
    }
    acceptFailing_ = false;
    // Only this user's processes may drive or script the board.
    if (!boardlink::PeerIsSelf(fd)) {
        ::close(fd);
        return;
    }
    // Programs and scripts count together against the limit.
    if (clients_.size() >= limits_.maxClients) {
        refuse(fd, control);
        return;
    }
    qCDebug(lcServer, "%s: %s connected (fd %d, %zu connections)", label().c_str(),
            control ? "a script" : "a program", fd, clients_.size() + 1);
    auto client = std::make_unique<Client>();
    client->fd = fd;
    client->control = control;
    client->lastCommand = now();
    clients_.push_back(std::move(client));
}

void BoardServer::refuse(int fd, bool control) {
    const std::string why = std::string("a ") + (control ? "script" : "program") +
                            " could not connect: the board serves " + std::to_string(limits_.maxClients) +
                            " connections already";
    std::fprintf(stderr, "vantix-board: %s: %s\n", label().c_str(), why.c_str());
    withBoard([&](HostedBoard& h) { h.board.addWarning(now(), why); });
    // Told in one short send that a fresh socket always takes; the peer reads it before the close.
    const std::string told = control ? std::string(boardlink::kControlBusyLine) + '\n'
                                     : std::string{static_cast<char>(boardlink::wire::Type::Refused),
                                                   static_cast<char>(boardlink::wire::kRefusedBusy)};
    [[maybe_unused]] auto n = ::send(fd, told.data(), told.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

// Sends until the queue empties or the socket would block, retrying on EINTR; an error or a
// zero-byte send drops the client. Whatever is left after that is measured against
// maxPendingOutput.
bool BoardServer::flush(Client& c) {
    while (!c.out.empty()) {
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) return false;
        c.out.erase(0, static_cast<std::size_t>(n));
    }
    if (c.out.size() <= limits_.maxPendingOutput) return true;
    std::fprintf(stderr, "vantix-board: %s: a %s was cut off: it left %zu bytes of answers unread\n",
                 label().c_str(), c.control ? "script" : "program", c.out.size());
    return false;
}

bool BoardServer::readProgram(Client& c) {
    char buffer[16384];
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    // Would-block and interruption keep the client; other errors and end of stream drop it.
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (n == 0) return false;
    c.decoder.feed(buffer, static_cast<std::size_t>(n));
    using Result = boardlink::wire::ProgramStreamDecoder::Result;
    Result result;
    boardlink::wire::Message m;
    {
        std::lock_guard lock(mutex_);
        const Time t = now();
        // What this program does is its own in the history, whoever connected since.
        if (c.greeted) hosted_.history.actAs(c.program);
        while ((result = c.decoder.next(m)) == Result::Message) {
            switch (m.type) {
                case boardlink::wire::Type::Hello:
                    // Each hello registers a new connection and is welcomed; the name joins
                    // connected only on the first, so repeated hellos add no duplicate and c.name
                    // stays the first.
                    c.program = hosted_.programConnected(m.name, t);
                    qCDebug(lcServer, "%s: hello from %s (fd %d, connection %u)", label().c_str(),
                            m.name.c_str(), c.fd, c.program);
                    if (!c.greeted) {
                        hosted_.connected.push_back(m.name);
                        c.name = m.name;
                    }
                    c.greeted = true;
                    c.out += boardlink::wire::EncodeWelcome();
                    break;
                case boardlink::wire::Type::Drive:
                    // Stamps are clamped per client, so each program's own times never go
                    // backwards.
                    hosted_.drive({m.data, m.control}, c.stamps(Time(m.time), t));
                    break;
                case boardlink::wire::Type::Sense: {
                    const BoardPins pins = hosted_.sense(c.stamps(Time(m.time), t));
                    c.out += boardlink::wire::EncodePins(pins.control, pins.status);
                    break;
                }
                default:
                    break;
            }
        }
    }
    // Answers to the messages decoded before a malformed one are sent before the client is cut
    // off.
    if (!flush(c)) return false;
    if (result == Result::Malformed) {
        std::fprintf(stderr, "vantix-board: %s: a program was cut off: %s\n", label().c_str(),
                     c.decoder.error().c_str());
        return false;
    }
    return true;
}

bool BoardServer::readControl(Client& c) {
    char buffer[4096];
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    // A script that has sent all it will still gets the answers to the lines it sent.
    if (n == 0) c.ended = true;
    c.input.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    return true;
}

bool BoardServer::runControlLine(Client& c) {
    std::size_t used = 0;
    bool ran = false;
    // Stops after the first newline. Example: input "a\nb\n" runs "a" and leaves "b\n" for the
    // next round.
    for (; used < c.input.size() && !ran; ++used) {
        const char ch = c.input[used];
        if (ch != '\n') {
            // Bytes past the limit are discarded, and the line is answered with an error instead
            // of run.
            if (c.line.size() < kMaxControlLine)
                c.line += ch;
            else
                c.overlong = true;
            continue;
        }
        // Each complete line, overlong or not, restarts the idle clock.
        c.lastCommand = now();
        if (c.overlong) {
            c.out += "error line longer than " + std::to_string(kMaxControlLine) + " bytes\n";
        } else {
            // The board's lock is held only while the command runs.
            std::lock_guard lock(mutex_);
            c.out += RunControlCommand(c.line, hosted_, c.lastCommand);
        }
        c.line.clear();
        c.overlong = false;
        ran = true;
    }
    // Consumes through the newline run, or all of the input when none came; partial bytes stay in
    // c.line.
    c.input.erase(0, used);
    if (!flush(c)) return false;
    // Done once all it sent has run and been taken.
    return !(c.ended && c.input.empty() && c.out.empty());
}

}  // namespace board::host
