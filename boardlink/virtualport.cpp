#include "virtualport.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boardprotocol.h"
#include "boardsocket.h"
#include "bus.h"
#include "cable.h"
#include "platform.h"

namespace boardlink {

namespace {
constexpr std::uint16_t kBases[2] = {Lpt1Address, Lpt2Address};
constexpr auto kBoardStartWait = std::chrono::seconds(5);
constexpr auto kBoardStartPoll = std::chrono::milliseconds(20);
// Pipelined writes wait in the buffer up to this many bytes (a few hundred drives).
constexpr std::size_t kSendBufferBytes = 4096;
}  // namespace

// One program's side of the cable to a board process.
class BoardConnection : public board::CableEnd {
public:
    BoardConnection(const VirtualPort::Settings& settings, std::uint16_t base)
        : settings_(settings), base_(base) {}
    ~BoardConnection() override {
        flush();
        disconnect();
    }

    bool connected() const { return fd_ >= 0; }

    bool connect() {
        disconnect();
        nextAttemptNs_ = MonotonicNs() + std::chrono::nanoseconds(settings_.retryInterval).count();
        if (settings_.directory.empty()) return false;
        const int fd = ConnectLocal(BoardSocketPath(settings_.directory, base_));
        if (fd < 0) return false;
        SetSocketTimeouts(fd, static_cast<int>(settings_.replyTimeout.count()));
        fd_ = fd;
        char reply[wire::kWelcomeSize];
        if (!send(wire::EncodeHello(settings_.program)) || !receive(reply, sizeof reply) ||
            reply[0] != static_cast<char>(wire::Type::Welcome)) {
            disconnect();
            return false;
        }
        if (lost_) std::fprintf(stderr, "%s: the board on %s is back\n", name(), PortLabel(base_).c_str());
        lost_ = false;
        return true;
    }

    // A drive waits in the buffer with its own timestamp, so the board sees the same timing; the
    // buffer goes out when it fills, with a sense, or at flush().
    void drive(const board::PcPins& pins, board::Time t) override {
        if (!ready()) return;
        wire::AppendDrive(pending_, t.count(), pins.data, pins.control);
        if (pending_.size() >= kSendBufferBytes) flush();
    }

    board::BoardPins sense(board::Time t) override {
        char reply[wire::kPinsSize];
        if (!ready()) return {};
        pending_ += wire::EncodeSense(t.count());  // one send carries the waiting drives too
        if (!flush() || !receive(reply, sizeof reply)) return {};
        if (reply[0] != static_cast<char>(wire::Type::Pins)) {
            lose();
            return {};
        }
        return {static_cast<std::uint8_t>(reply[1]), static_cast<std::uint8_t>(reply[2])};
    }

    // Sends the waiting drives; false when the board went away.
    bool flush() {
        if (pending_.empty()) return true;
        const bool sent = send(pending_);
        pending_.clear();
        return sent;
    }
    bool hasPending() const { return !pending_.empty(); }

    // Says once per outage that the board cannot be reached.
    void warnUnreachable() {
        if (lost_) return;
        lost_ = true;
        std::fprintf(stderr,
                     "%s: no virtual board on %s: writes are lost and reads see an unconnected port; "
                     "trying again in the background\n",
                     name(), PortLabel(base_).c_str());
    }

private:
    const char* name() const { return settings_.program.c_str(); }

    // Connected, or reconnected now if the last attempt is long enough ago.
    bool ready() {
        if (connected()) return true;
        if (MonotonicNs() < nextAttemptNs_) {
            warnUnreachable();
            return false;
        }
        if (connect()) return true;
        warnUnreachable();
        return false;
    }

    bool send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return lose();
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool receive(char* into, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::recv(fd_, into + done, size - done, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return lose();
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    bool lose() {
        disconnect();
        warnUnreachable();
        return false;
    }

    void disconnect() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        pending_.clear();
    }

    const VirtualPort::Settings& settings_;
    std::uint16_t base_;
    int fd_ = -1;
    bool lost_ = false;               // the outage has been reported
    std::int64_t nextAttemptNs_ = 0;  // no attempt before this monotonic time
    std::string pending_;             // drives (and a sense) not sent yet
};

// A printer port on the PC side with its cable to one board.
struct VirtualPort::Printer {
    Printer(const Settings& settings, std::uint16_t base) : link(settings, base), port(&link) {}
    BoardConnection link;
    board::PrinterPort port;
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

bool VirtualPort::connect(std::uint16_t base) {
    Printer* p = printerAt(base);
    return p && p->link.connect();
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
    if (!p || offset > board::kControlRegister) return 0xFF;
    // The data register reads back the PC's own latch: no need to ask the board.
    if (offset == board::kDataRegister) return p->port.pins().data;
    return p->port.read(offset, board::Time(MonotonicNs()));
}

void VirtualPort::sleep(std::uint32_t ms) {
    // A short yield keeps the pipeline filling; a real wait lets the board catch up first.
    if (ms > 0) flush();
    PlatformSleep(ms);
}

std::unique_ptr<VirtualPort> OpenVirtualBoard(const std::string& program) {
    VirtualPort::Settings settings;
    settings.program = program;
    const SocketDirectory directory = BoardSocketDirectory();
    if (directory.path.empty())
        std::fprintf(stderr, "%s: the virtual board cannot be reached: %s\n", program.c_str(),
                     directory.error.c_str());
    settings.directory = directory.path;
    auto port = std::make_unique<VirtualPort>(settings);
    if (directory.path.empty() || port->connect(Lpt1Address) || !BoardAutostartAllowed()) return port;
    if (const std::string why = StartBoardBesideProgram(); !why.empty()) {
        std::fprintf(stderr, "%s: cannot start the virtual board: %s\n", program.c_str(), why.c_str());
        return port;
    }
    const std::int64_t deadline = MonotonicNs() + std::chrono::nanoseconds(kBoardStartWait).count();
    while (!port->connect(Lpt1Address) && MonotonicNs() < deadline)
        PlatformSleep(static_cast<std::uint32_t>(kBoardStartPoll.count()));
    return port;
}

bool BoardAutostartAllowed() {
    const char* setting = std::getenv("VANTIX_BOARD_AUTOSTART");
    return !(setting && std::strcmp(setting, "0") == 0);
}

std::string StartBoardBesideProgram() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "cannot find this program's own file";
    self[n] = '\0';
    std::string path(self);
    path = path.substr(0, path.find_last_of('/') + 1) + "vantix-board";
    if (::access(path.c_str(), X_OK) != 0) return path + " is not there";
    // Two forks and a new session: the board outlives the program and is no child of it.
    const pid_t child = ::fork();
    if (child < 0) return std::string("fork: ") + std::strerror(errno);
    if (child == 0) {
        ::setsid();
        if (::fork() != 0) ::_exit(0);
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, STDIN_FILENO);
        char* const argv[] = {path.data(), nullptr};
        ::execv(path.c_str(), argv);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return {};
}

}  // namespace boardlink
