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
#include <QLoggingCategory>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "boardlink/ports/boardconnection.h"
#include "boardlink/ports/printerport.h"
#include "common/platform/platform.h"
#include "common/wire/addresses.h"
#include "common/wire/boardprotocol.h"
#include "common/wire/boardsocket.h"

namespace boardlink {

// Every attempt to reach a board and how it went, board starts, writes held and delivered: off
// unless asked for with QT_LOGGING_RULES="vantix.port.virtual.debug=true".
Q_LOGGING_CATEGORY(lcVirtualPort, "vantix.port.virtual", QtInfoMsg)

namespace {
constexpr std::uint16_t kBases[2] = {Lpt1Address, Lpt2Address};
}  // namespace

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

}  // namespace boardlink
