#include "boardlink/ports/virtualport.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "boardlink/platform/platform.h"
#include "boardlink/ports/printerport.h"
#include "boardlink/wire/addresses.h"
#include "boardlink/wire/boardprotocol.h"
#include "boardlink/wire/boardsocket.h"

namespace boardlink {

namespace {
constexpr std::uint16_t kBases[2] = {Lpt1Address, Lpt2Address};
constexpr auto kBoardStartWait = std::chrono::seconds(5);
constexpr auto kBoardStartPoll = std::chrono::milliseconds(20);
// Pipelined writes wait in the buffer up to this many bytes (a few hundred drives).
constexpr std::size_t kSendBufferBytes = 4096;
// A board that runs answers a hello within this; a slower answer is picked up at a later access.
constexpr auto kFirstAnswerWait = std::chrono::milliseconds(50);
// A board that refuses or hangs up is asked again less and less often, up to this interval.
constexpr auto kLongestRetryInterval = std::chrono::seconds(8);
// Writes made while a board the program started comes up wait for it, up to this many bytes
// (a few thousand drives) and as long as the board is given to come up.
constexpr std::size_t kHeldBytes = 64 * 1024;

std::int64_t Ns(std::chrono::nanoseconds d) {
    return d.count();
}
}  // namespace

// One program's side of the cable to a board process.
class BoardConnection : public board::CableEnd {
public:
    using Reach = VirtualPort::Reach;

    BoardConnection(const VirtualPort::Settings& settings, std::uint16_t base)
        : settings_(settings), base_(base), backoff_(settings.retryInterval) {}
    ~BoardConnection() override {
        flush();
        disconnect();
    }

    bool connected() const { return state_ == State::Open; }
    std::uint32_t generation() const { return generation_; }

    // Reaches the board if it is time to try, as an access does; starts one when none listens.
    // A bus cycle asks this before it begins, so a board started here gets whole cycles.
    void tryReach() {
        cycleAware_ = true;
        ready(true);
    }
    // The board was started (or tried) when the program opened the port: not again in this outage.
    void startedAtOpen() { startTried_ = true; }
    // Writes wait for a board coming up.
    bool holding() const { return !held_.empty(); }

    // One attempt now: an answer still awaited is waited for further, otherwise a new connection
    // is made; either way the board's answer is awaited up to the reply timeout.
    Reach connect() {
        if (state_ == State::Open) disconnect();
        std::optional<Reach> reach;
        if (state_ == State::Closed) reach = dial(settings_.replyTimeout);
        if (!reach) reach = greet(settings_.replyTimeout);
        return settle(*reach);
    }

    // A drive waits in the buffer with its own timestamp, so the board sees the same timing; the
    // buffer goes out when it fills, with a sense, or at flush().
    void drive(const board::PcPins& pins, board::Time t) override {
        if (!ready(!cycleAware_)) {
            // A board the program started is coming up: the write waits for it.
            if (MonotonicNs() < startDeadlineNs_ && held_.size() < kHeldBytes)
                wire::AppendDrive(held_, t.count(), pins.data, pins.control);
            return;
        }
        wire::AppendDrive(pending_, t.count(), pins.data, pins.control);
        if (pending_.size() >= kSendBufferBytes) flush();
    }

    board::BoardPins sense(board::Time t) override {
        char reply[wire::kPinsSize];
        if (!ready(!cycleAware_)) return {};
        pending_ += wire::EncodeSense(t.count());  // one send carries the waiting drives too
        if (!flush() || !receive(reply, sizeof reply)) return {};
        if (reply[0] != static_cast<char>(wire::Type::Pins)) {
            lose(Reach::NoAnswer);
            return {};
        }
        return {static_cast<std::uint8_t>(reply[1]), static_cast<std::uint8_t>(reply[2])};
    }

    // Sends the waiting drives; false when the board went away.
    bool flush() {
        if (!held_.empty()) ready();  // the board they wait for may answer now
        if (pending_.empty()) return true;
        const bool sent = send(pending_);
        pending_.clear();
        return sent;
    }
    bool hasPending() const { return !pending_.empty(); }

private:
    enum class State {
        Closed,    // no connection
        Greeting,  // the hello is sent, the board's answer awaited
        Open,      // welcomed: drives and senses flow
    };

    const char* name() const { return settings_.program.c_str(); }

    // Connected now, or as far as the board lets a connection get without waiting for it; with
    // mayStart, a board is started where none listens.
    bool ready(bool mayStart = false) {
        if (state_ == State::Open) return true;
        Reach reach = lastReach_;
        if (state_ == State::Greeting) {
            reach = settle(greet(std::chrono::milliseconds(0)));
        } else if (MonotonicNs() >= nextAttemptNs_) {
            std::optional<Reach> dialled = dial(std::chrono::milliseconds(0));
            if (!dialled) dialled = greet(kFirstAnswerWait);
            if (*dialled == Reach::NoBoard && mayStart) startBoard();
            reach = settle(*dialled);
        }
        tell(reach);
        return reach == Reach::Connected;
    }

    // Opens a connection and says hello; gives how it went when no connection came of it.
    std::optional<Reach> dial(std::chrono::milliseconds queueWait) {
        if (settings_.directory.empty()) return Reach::NoBoard;
        const int fd = ConnectLocal(BoardSocketPath(settings_.directory, base_), queueWait);
        // A full queue: a board is there that does not accept.
        if (fd < 0) return errno == EAGAIN ? Reach::NoAnswer : Reach::NoBoard;
        fd_ = fd;
        state_ = State::Greeting;
        greeting_.clear();
        // A board that refuses may hang up before it reads the hello; its answer is read all the same.
        const std::string hello = wire::EncodeHello(settings_.program);
        [[maybe_unused]] const ssize_t sent = ::send(fd_, hello.data(), hello.size(), MSG_NOSIGNAL);
        return std::nullopt;
    }

    // Reads the board's answer to the hello, waiting up to wait for it.
    Reach greet(std::chrono::milliseconds wait) {
        const std::int64_t deadline = MonotonicNs() + Ns(wait);
        while (greeting_.size() < wire::kWelcomeSize) {
            const std::int64_t left = std::max<std::int64_t>(0, deadline - MonotonicNs());
            pollfd answer{fd_, POLLIN, 0};
            const int ready = ::poll(&answer, 1, static_cast<int>((left + 999'999) / 1'000'000));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return Reach::NoAnswer;
            char bytes[wire::kWelcomeSize];
            const ssize_t n = ::recv(fd_, bytes, wire::kWelcomeSize - greeting_.size(), MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                // Hung up without a word.
                disconnect();
                return Reach::NoAnswer;
            }
            greeting_.append(bytes, static_cast<std::size_t>(n));
        }
        const auto type = static_cast<wire::Type>(greeting_[0]);
        if (type == wire::Type::Welcome) {
            state_ = State::Open;
            return Reach::Connected;
        }
        if (type == wire::Type::Refused && static_cast<std::uint8_t>(greeting_[1]) != wire::kRefusedBusy)
            std::fprintf(stderr, "%s: the virtual board on %s refused the connection (reason %d)\n", name(),
                         PortLabel(base_).c_str(), static_cast<std::uint8_t>(greeting_[1]));
        disconnect();
        return type == wire::Type::Refused ? Reach::Busy : Reach::NoAnswer;
    }

    // Keeps the outcome of an attempt: when to try again, and what to tell.
    Reach settle(Reach reach) {
        const std::int64_t now = MonotonicNs();
        if (reach == Reach::Connected) {
            // A board this program started had its generation counted when it was started.
            if (boardMayBeNew_ && !startedNew_) ++generation_;
            boardMayBeNew_ = false;
            startedNew_ = false;
            // What waited for it goes first, in order.
            pending_.swap(held_);
            pending_ += held_;
            held_.clear();
            if (told_.any())
                std::fprintf(stderr, "%s: the board on %s is back\n", name(), PortLabel(base_).c_str());
            told_.reset();
            backoff_ = settings_.retryInterval;
            startTried_ = false;
            startDeadlineNs_ = 0;
        } else if (state_ == State::Closed) {
            std::chrono::nanoseconds wait = settings_.retryInterval;
            if (reach == Reach::NoBoard && now < startDeadlineNs_) {
                wait = kBoardStartPoll;
            } else if (reach != Reach::NoBoard) {
                wait = backoff_;
                backoff_ = std::min<std::chrono::nanoseconds>(2 * backoff_, kLongestRetryInterval);
            }
            nextAttemptNs_ = now + Ns(wait);
            if (now >= startDeadlineNs_) {
                held_.clear();
                startedNew_ = false;
            }
        }
        if (reach == Reach::NoBoard || reach == Reach::Busy) boardMayBeNew_ = true;
        lastReach_ = reach;
        return reach;
    }

    // A board, once per outage: the program has just started using the port (LPT2), or uses it
    // again after its board went away (the user closed it).
    void startBoard() {
        if (!settings_.startBoard || startTried_) return;
        startTried_ = true;
        if (const std::string why = settings_.startBoard(base_); !why.empty()) {
            std::fprintf(stderr, "%s: cannot start the virtual board for %s: %s\n", name(),
                         PortLabel(base_).c_str(), why.c_str());
            return;
        }
        std::fprintf(stderr, "%s: starting the virtual board for %s\n", name(), PortLabel(base_).c_str());
        startDeadlineNs_ = MonotonicNs() + Ns(kBoardStartWait);
        // The board that comes up is at power-on: the cycle about to begin carries the mode word,
        // and waits for it with the writes after it.
        ++generation_;
        startedNew_ = true;
    }

    // Says once per outage, and once per cause, why the board cannot be reached.
    void tell(Reach reach) {
        const auto cause = static_cast<std::size_t>(reach);
        if (reach == Reach::Connected || told_.test(cause)) return;
        // A board just started is not missing yet.
        if (reach == Reach::NoBoard && MonotonicNs() < startDeadlineNs_) return;
        told_.set(cause);
        const char* const consequence = "writes are lost and reads see an unconnected port";
        switch (reach) {
            case Reach::NoBoard:
                std::fprintf(stderr, "%s: no virtual board on %s: %s; trying again in the background\n",
                             name(), PortLabel(base_).c_str(), consequence);
                break;
            case Reach::NoAnswer:
                std::fprintf(
                    stderr,
                    "%s: the virtual board on %s does not answer (stopped?): %s; waiting for it in the "
                    "background\n",
                    name(), PortLabel(base_).c_str(), consequence);
                break;
            case Reach::Busy:
                std::fprintf(stderr,
                             "%s: board busy: the virtual board on %s serves as many programs as it can: %s; "
                             "trying again in the background\n",
                             name(), PortLabel(base_).c_str(), consequence);
                break;
            case Reach::Connected:
                break;
        }
    }

    bool send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return lose(n < 0 && errno == EAGAIN ? Reach::NoAnswer : Reach::NoBoard);
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool receive(char* into, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::recv(fd_, into + done, size - done, 0);
            if (n < 0 && errno == EINTR) continue;
            // The socket's time limit ran out: the board is there but does not answer.
            if (n <= 0) return lose(n < 0 && errno == EAGAIN ? Reach::NoAnswer : Reach::NoBoard);
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The connection broke; the next attempt comes after the retry interval.
    bool lose(Reach why) {
        disconnect();
        if (why == Reach::NoBoard) boardMayBeNew_ = true;
        lastReach_ = why;
        nextAttemptNs_ = MonotonicNs() + Ns(settings_.retryInterval);
        tell(why);
        return false;
    }

    void disconnect() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        state_ = State::Closed;
        pending_.clear();
    }

    const VirtualPort::Settings& settings_;
    std::uint16_t base_;
    int fd_ = -1;
    State state_ = State::Closed;
    std::string greeting_;              // the board's answer to the hello, as far as it came
    Reach lastReach_ = Reach::NoBoard;  // how the last attempt went
    std::bitset<4> told_;               // the causes told in this outage, by Reach
    std::chrono::nanoseconds backoff_;  // the wait after the next refusal or hang-up
    std::int64_t nextAttemptNs_ = 0;    // no new connection before this monotonic time
    bool startTried_ = false;           // a board was started (or tried) in this outage
    std::int64_t startDeadlineNs_ = 0;  // until then, a started board is looked for often
    std::string pending_;               // drives (and a sense) not sent yet
    std::string held_;                  // drives waiting for a board coming up
    bool startedNew_ = false;           // a board started in this outage, its generation counted
    // The bus asks before each cycle (tryReach): a board is started there, never in mid-cycle.
    // Until it does, any access may start one.
    bool cycleAware_ = false;
    std::uint32_t generation_ = 0;  // boards reached that may have been at power-on
    bool boardMayBeNew_ = true;     // nothing listened, or the board refused, since the last one
};

// A printer port on the PC side with its cable to one board.
struct VirtualPort::Printer {
    Printer(const Settings& settings, std::uint16_t base) : link(settings, base), port(&link) {}
    BoardConnection link;
    PrinterPort port;
};

VirtualPort::VirtualPort(Settings settings) : settings_(std::move(settings)) {
    settings_.program = wire::HelloName(settings_.program);
    for (int i = 0; i < 2; ++i) printers_[i] = std::make_unique<Printer>(settings_, kBases[i]);
}

VirtualPort::~VirtualPort() {
    QObject::disconnect(idleHook_);
}

VirtualPort::Printer* VirtualPort::printerAt(std::uint16_t base) const {
    for (int i = 0; i < 2; ++i)
        if (kBases[i] == base) return printers_[i].get();
    return nullptr;
}

VirtualPort::Reach VirtualPort::reach(std::uint16_t base) {
    Printer* p = printerAt(base);
    return p ? p->link.connect() : Reach::NoBoard;
}

bool VirtualPort::connected(std::uint16_t base) const {
    const Printer* p = printerAt(base);
    return p && p->link.connected();
}

void VirtualPort::out(std::uint16_t port, std::uint8_t value) {
    Printer* p = printerAt(port & ~0x3u);
    if (!p) return;
    const bool wasEmpty = !p->link.hasPending();
    p->port.write(port & 0x3, value, board::Time(MonotonicNs()));
    if (wasEmpty && p->link.hasPending() && !idleHook_) hookIdle();
    if (p->link.holding()) deliverHeldLater();
}

void VirtualPort::deliverHeldLater() {
    // A program that wrote and went idle has its writes delivered once the board answers, with
    // no access of its own to carry them.
    if (heldTimer_ || !QCoreApplication::instance() || !QAbstractEventDispatcher::instance()) return;
    heldTimer_ = std::make_unique<QTimer>();
    heldTimer_->setInterval(kBoardStartPoll);
    QObject::connect(heldTimer_.get(), &QTimer::timeout, [this] {
        flush();
        bool holding = false;
        for (auto& p : printers_) holding = holding || p->link.holding();
        if (!holding) heldTimer_.release()->deleteLater();
    });
    heldTimer_->start();
}

std::uint32_t VirtualPort::boardGeneration(std::uint16_t base) {
    Printer* p = printerAt(base);
    if (!p) return 0;
    p->link.tryReach();
    return p->link.generation();
}

void VirtualPort::flush() {
    for (auto& p : printers_) p->link.flush();
}

void VirtualPort::hookIdle() {
    // The event loop of the thread that writes: before it waits for events, the writes go out,
    // so a program that wrote and went idle leaves nothing unsent.
    if (!QCoreApplication::instance()) return;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        idleHook_ =
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { flush(); });
}

std::uint8_t VirtualPort::in(std::uint16_t port) {
    Printer* p = printerAt(port & ~0x3u);
    const unsigned offset = port & 0x3;
    // Not a printer port's register: an empty bus.
    if (!p || offset > kControlOffset) return 0xFF;
    // The data register reads back the PC's own latch: no need to ask the board.
    if (offset == kDataOffset) return p->port.pins().data;
    return p->port.read(offset, board::Time(MonotonicNs()));
}

void VirtualPort::sleep(std::uint32_t ms) {
    // A short yield keeps the pipeline filling; a real wait lets the board catch up first. The
    // sending is part of the wait, so that the Delay, and the speaker's pitch with it, stays true.
    const std::int64_t start = MonotonicNs();
    if (ms > 0) flush();
    PlatformSleepSince(start, ms);
}

std::unique_ptr<VirtualPort> OpenVirtualBoard(const std::string& program) {
    VirtualPort::Settings settings;
    settings.program = program;
    const SocketDirectory directory = BoardSocketDirectory();
    if (directory.path.empty())
        std::fprintf(stderr, "%s: the virtual board cannot be reached: %s\n", program.c_str(),
                     directory.error.c_str());
    settings.directory = directory.path;
    if (!directory.path.empty() && BoardAutostartAllowed()) settings.startBoard = StartBoardBesideProgram;
    return OpenVirtualBoard(std::move(settings));
}

std::unique_ptr<VirtualPort> OpenVirtualBoard(VirtualPort::Settings settings) {
    auto port = std::make_unique<VirtualPort>(settings);
    // Only where nothing listens: a busy or stopped board is not joined by a second one.
    port->lastReach_ = port->reach(Lpt1Address);
    if (port->lastReach_ != VirtualPort::Reach::NoBoard || !settings.startBoard) return port;
    // A board that cannot start (no display) leaves its reason here: an old one must not count.
    const std::string failure =
        settings.directory.empty() ? std::string() : BoardStartFailurePath(settings.directory, Lpt1Address);
    if (!failure.empty()) ::unlink(failure.c_str());
    port->printerAt(Lpt1Address)->link.startedAtOpen();
    if (const std::string why = settings.startBoard(Lpt1Address); !why.empty()) {
        std::fprintf(stderr, "%s: cannot start the virtual board: %s\n", settings.program.c_str(),
                     why.c_str());
        port->startFailure_ = why;
        return port;
    }
    const std::int64_t deadline = MonotonicNs() + Ns(kBoardStartWait);
    const auto failed = [&] {
        struct stat st {};
        return !failure.empty() && ::lstat(failure.c_str(), &st) == 0;
    };
    while ((port->lastReach_ = port->reach(Lpt1Address)) == VirtualPort::Reach::NoBoard &&
           MonotonicNs() < deadline && !failed())
        PlatformSleep(static_cast<std::uint32_t>(kBoardStartPoll.count()));
    if (port->lastReach_ == VirtualPort::Reach::NoBoard) {
        port->startFailure_ = "it did not answer within " + std::to_string(kBoardStartWait.count()) + " s";
        if (failed()) {
            const int fd = ::open(failure.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            char text[512];
            const ssize_t n = fd >= 0 ? ::read(fd, text, sizeof text - 1) : -1;
            if (fd >= 0) ::close(fd);
            if (n > 0) {
                port->startFailure_.assign(text, static_cast<std::size_t>(n));
                while (!port->startFailure_.empty() && port->startFailure_.back() == '\n')
                    port->startFailure_.pop_back();
            }
        }
    }
    return port;
}

std::string VirtualPort::absence(std::uint16_t base) const {
    if (connected(base)) return {};
    const std::string port = PortLabel(base);
    if (settings_.directory.empty())
        return "the virtual board cannot be reached (no private directory for its sockets)";
    if (base == Lpt1Address && lastReach_ == Reach::Busy)
        return "the virtual board on " + port + " serves as many programs as it can: close one";
    if (base == Lpt1Address && lastReach_ == Reach::NoAnswer)
        return "the virtual board on " + port +
               " does not answer (stopped or hanging): end it and start it again";
    if (base == Lpt1Address && !startFailure_.empty()) {
        const bool noDisplay = startFailure_.find("no usable display") != std::string::npos;
        return "the virtual board on " + port + " did not start (" + startFailure_ + "): " +
               (noDisplay ? "start `vantix-board --headless` first, then the program again"
                          : "start `vantix-board` yourself and look at what it says");
    }
    if (!settings_.startBoard)
        return "no virtual board runs on " + port +
               ", and programs do not start one here (VANTIX_BOARD_AUTOSTART=0): start `vantix-board` first "
               "(`vantix-board --headless` without a display)";
    return "no virtual board answers on " + port;
}

bool BoardAutostartAllowed() {
    const char* setting = std::getenv("VANTIX_BOARD_AUTOSTART");
    return !(setting && std::strcmp(setting, "0") == 0);
}

std::string FindBoardProgram(const std::string& programDirectory, const char* searchPath) {
    constexpr const char* kBoardProgram = "vantix-board";
    std::vector<std::string> directories{programDirectory};
    std::string_view rest = searchPath ? searchPath : "";
    while (!rest.empty()) {
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        // A relative entry (an empty one is ".") would run whatever the current directory holds.
        if (rest.substr(0, colon).starts_with('/')) directories.emplace_back(rest.substr(0, colon));
        rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    for (const std::string& directory : directories) {
        if (directory.empty()) continue;
        const std::string path = directory + (directory.ends_with('/') ? "" : "/") + kBoardProgram;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

std::string StartBoardBesideProgram(std::uint16_t base) {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "cannot find this program's own file";
    self[n] = '\0';
    const std::string own(self);
    std::string path = FindBoardProgram(own.substr(0, own.find_last_of('/')), std::getenv("PATH"));
    if (path.empty()) return "vantix-board is neither beside " + own + " nor on PATH";
    std::string lpt2 = "--lpt2";
    std::vector<char*> argv{path.data()};
    if (base == Lpt2Address) argv.push_back(lpt2.data());
    argv.push_back(nullptr);
    // Two forks and a new session: the board outlives the program and is no child of it. It keeps
    // none of the program's descriptors: a pipe on the program's output would never end while the
    // board holds it.
    const pid_t child = ::fork();
    if (child < 0) return std::string("fork: ") + std::strerror(errno);
    if (child == 0) {
        ::setsid();
        if (::fork() != 0) ::_exit(0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0) ::_exit(127);
        for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, stream);
        if (::close_range(3, ~0U, 0) != 0) {
            rlimit files{};
            ::getrlimit(RLIMIT_NOFILE, &files);
            for (rlim_t fd = 3; fd < std::min<rlim_t>(files.rlim_cur, 65536); ++fd)
                ::close(static_cast<int>(fd));
        }
        ::execv(path.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return {};
}

}  // namespace boardlink
