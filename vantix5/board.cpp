#include <QCoreApplication>
#include <QString>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

#include <vantix5/vantix5.h>
#include "board/model/modulekind.h"
#include "boardlink/bus/bus.h"
#include "boardlink/ports/backends.h"
#include "boardlink/ports/options.h"
#include "common/platform/platform.h"
#include "common/wire/boardsocket.h"
#include "common/wire/controlclient.h"
#include "vantix5/state.h"

namespace vantix5 {

namespace {

// The bus is one per process, as the printer port is one per PC.
std::atomic<bool> g_boardOpen{false};
// Held by each call while it uses the bus (BusUse); calls nest (a helper's writes).
std::recursive_mutex g_bus;
thread_local int t_calls = 0;
// Whether the calls running now are to stop: go on, the program was interrupted, the board is
// being closed.
enum Stop : int { kGoOn, kInterrupt, kClosing };
std::atomic<int> g_stop{kGoOn};
std::atomic<bool (*)()> g_interruptCheck{nullptr};

// Throws what ends a call that is to stop.
void Stopped() {
    switch (g_stop.load()) {
        case kInterrupt:
            throw Interrupted("interrupted");
        case kClosing:
            throw ArgumentError("the board was closed while the call ran");
        default:
            if (!g_boardOpen) throw ArgumentError("the board was closed while the call ran");
    }
}

// Before every bus cycle: a call that is to stop stops here, between two whole cycles.
void CycleGate() {
    if (g_stop.load() != kGoOn) Stopped();
}

// In every sleep of a call, every 20 ms or so: whether to end it now.
bool SleepCut() {
    if (g_stop.load() != kGoOn || !g_boardOpen) return true;
    if (const auto check = g_interruptCheck.load(); check && check()) {
        int expected = kGoOn;
        g_stop.compare_exchange_strong(expected, kInterrupt);
        return true;
    }
    return false;
}

void CheckLpt(int lpt) {
    if (lpt != 1 && lpt != 2) throw ArgumentError("lpt is 1 or 2, not " + std::to_string(lpt));
}

void CheckOptions(const Options& options) {
    if (!options.backend.empty() && !boardlink::kBackends.contains(QString::fromStdString(options.backend)))
        throw ArgumentError("unknown backend '" + options.backend + "' (" +
                            boardlink::kBackends.join(QStringLiteral(", ")).toStdString() + ")");
    CheckLpt(options.lpt);
    if (!options.module.empty() && !board::ModuleForName(options.module)) {
        std::string names;
        for (board::ModuleKind kind : board::AllModules())
            names += ' ' + std::string(board::ControlName(kind));
        throw ArgumentError("no module '" + options.module + "' (" + names.substr(1) +
                            ", or their names in the board's list)");
    }
    if (options.delayMs < 0 || options.delayMs > 255)
        throw ArgumentError("the delay is 0 to 255 ms, not " + std::to_string(options.delayMs));
}

// Claims the bus for this board and sets it up as the options say.
void SetUpBus(const Options& options) {
    if (g_boardOpen.exchange(true)) throw Error("a board is open already: close it first");
    boardlink::SetCycleGate(CycleGate);
    boardlink::SetSleepCheck(SleepCut);
    boardlink::PortAddress = options.lpt == 2 ? boardlink::Lpt2Address : boardlink::Lpt1Address;
    boardlink::DelayTime = static_cast<std::uint8_t>(options.delayMs);
    boardlink::BuildLevelTable();
}

// Gives the bus back: no board is open, and the bus asks nothing of the library any more.
void ReleaseBus() {
    boardlink::SetCycleGate(nullptr);
    boardlink::SetSleepCheck(nullptr);
    g_boardOpen = false;
}

std::string ProgramName(const Options& options) {
    if (!options.name.empty()) return options.name;
    return program_invocation_short_name;
}

// Plugs the module the program asked for on the virtual board it reached, as a program's own
// choice: the board goes on following the demo programs that connect later.
void PlugModule(const Options& options, const std::string& io, boardlink::OpenedBackend& backend) {
    const board::ModuleKind kind = *board::ModuleForName(options.module);
    const std::string name(board::ControlName(kind));
    const auto say = [&](const std::string& text) {
        if (options.verbose) std::fprintf(stderr, "%s: %s\n", ProgramName(options).c_str(), text.c_str());
    };
    if (io != "virtual")
        return say("module " + name + " not plugged: a real board's module is plugged by hand");
    if (!backend.boardAbsence(boardlink::PortAddress).empty())
        return say("module " + name + " not plugged: no virtual board answers");
    const boardlink::SocketDirectory directory = boardlink::BoardSocketDirectory();
    const int fd =
        directory.path.empty()
            ? -1
            : boardlink::ConnectLocal(boardlink::ControlSocketPath(directory.path, boardlink::PortAddress));
    if (fd < 0)
        throw Error("cannot plug the module " + name + ": the board's control socket does not answer");
    boardlink::ControlClient client(fd);
    const auto answer = client.ask("plug " + name);
    if (answer.end != boardlink::ControlClient::End::Ok)
        throw Error("cannot plug the module " + name + ": " +
                    (answer.line.empty() ? "no answer" : answer.line));
    say("module " + name + " plugged");
}

}  // namespace

Board::Board() : Board(Options{}) {}

Board::Board(const Options& options) : state_(std::make_unique<State>()) {
    CheckOptions(options);
    SetUpBus(options);
    // The name goes into the hello to the board and into the trace's first line.
    QCoreApplication::setApplicationName(QString::fromStdString(ProgramName(options)));
    boardlink::DemoOptions demo;
    demo.traceFile = QString::fromStdString(options.trace);
    // What the program leaves open follows the PC's settings, as the demos do.
    boardlink::GivenBackend given;
    given.origin = QStringLiteral("the program's options");
    const auto give = [](const std::string& value) {
        return value.empty() ? std::nullopt : std::optional<QString>(QString::fromStdString(value));
    };
    given.io = give(options.backend);
    given.lpt1 = give(options.lpt1Base);
    given.lpt2 = give(options.lpt2Base);
    QString settingsError;
    const auto settings =
        boardlink::ResolveBackendSettings(given, boardlink::DefaultSettingsSources(), settingsError);
    if (!settings) {
        ReleaseBus();
        throw Error(settingsError.toStdString());
    }
    demo.io = settings->io.value;
    demo.lpt1 = settings->lpt1.value;
    demo.lpt2 = settings->lpt2.value;
    std::string error;
    state_->backend = boardlink::OpenBackend(demo, error);
    if (!state_->backend) {
        ReleaseBus();
        throw Error(error);
    }
    if (!state_->backend->portOpen(boardlink::PortAddress)) {
        state_->backend.reset();
        ReleaseBus();
        throw Error("LPT" + std::to_string(options.lpt) +
                    " is closed: direct I/O has no port for it (give lpt2Base, such as /dev/parport1)");
    }
    if (options.verbose)
        for (const QString& line : settings->describe())
            std::fprintf(stderr, "%s: %s\n", ProgramName(options).c_str(), qPrintable(line));
    // LPT2's board is started when it is first used; LPT1's must be there now.
    if (!options.runWithoutBoard && options.lpt == 1) {
        const std::string absent = state_->backend->boardAbsence(boardlink::PortAddress);
        if (!absent.empty()) {
            state_->backend.reset();
            ReleaseBus();
            throw Error(absent);
        }
    }
    if (!options.module.empty()) PlugModule(options, demo.io.toStdString(), *state_->backend);
    boardlink::SetPortIo(&state_->backend->port());
}

Board::Board(std::unique_ptr<State> state) : state_(std::move(state)) {}

Board AttachBoard(std::unique_ptr<Board::State> state) {
    return Board(std::move(state));
}

Board AttachToCurrentPort(const Options& options) {
    CheckOptions(options);
    SetUpBus(options);
    return AttachBoard(std::make_unique<Board::State>());
}

Board::~Board() {
    close();
}

Board::Board(Board&&) noexcept = default;

Board& Board::operator=(Board&& other) noexcept {
    if (this != &other) {
        close();
        state_ = std::move(other.state_);
    }
    return *this;
}

bool Board::isOpen() const {
    return state_ && state_->open;
}

void Board::close() {
    if (!isOpen()) return;
    // A call running in another thread stops at its next cycle or within its sleep.
    g_stop = kClosing;
    {
        std::lock_guard<std::recursive_mutex> lock(g_bus);
        if (state_->open.exchange(false)) {
            if (state_->backend) {
                state_->backend->flush();
                boardlink::SetPortIo(nullptr);
                state_->backend.reset();
            }
            ReleaseBus();
        }
    }
    g_stop = kGoOn;
}

// Without an event loop to say when the program goes idle, each write goes out as it ends: a
// program that writes and then waits for its user shows what it wrote.
void Board::mode(std::uint8_t word) {
    BusUse use(*this);
    boardlink::WriteControl(word);
    flush();
}

void Board::write(Port port, std::uint8_t value) {
    BusUse use(*this);
    boardlink::WritePort(value, static_cast<unsigned>(port));
    flush();
}

std::uint8_t Board::read(Port port) {
    BusUse use(*this);
    std::uint8_t value = 0xFF;
    boardlink::ReadPort(static_cast<unsigned>(port), value);
    return value;
}

void Board::sleep(unsigned ms) {
    {
        BusUse use(*this);
        flush();
    }
    // Without the bus: other threads use the board meanwhile, and a close() cuts the sleep short.
    boardlink::PlatformSleep(ms);
    Stopped();
}

void Board::useLpt(int lpt) {
    CheckLpt(lpt);
    BusUse use(*this);
    const std::uint16_t base = lpt == 2 ? boardlink::Lpt2Address : boardlink::Lpt1Address;
    if (state_->backend && !state_->backend->portOpen(base))
        throw Error("LPT" + std::to_string(lpt) +
                    " is closed: direct I/O has no port for it (give lpt2Base, such as /dev/parport1)");
    boardlink::PortAddress = base;
}

int Board::lpt() const {
    return boardlink::PortAddress == boardlink::Lpt2Address ? 2 : 1;
}

void Board::flush() {
    BusUse use(*this);
    if (state_->backend) state_->backend->flush();
}

BusUse::BusUse(const Board& board) {
    g_bus.lock();
    // A new call of this thread's own goes on after an interrupt that ended its last one.
    if (t_calls++ == 0 && g_stop == kInterrupt) g_stop = kGoOn;
    if (!board.isOpen()) {
        --t_calls;
        g_bus.unlock();
        throw ArgumentError("the board is closed");
    }
}

BusUse::~BusUse() {
    --t_calls;
    g_bus.unlock();
}

void SetInterruptCheck(bool (*check)()) {
    g_interruptCheck = check;
}

}  // namespace vantix5
