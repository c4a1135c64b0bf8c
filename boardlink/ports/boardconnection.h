#pragma once
// One program's side of the cable to a board process, for VirtualPort: the socket, the hello, the
// drives gathered and sent, the reads answered; reaching the board again after it went away, and
// starting one (once per outage) with the writes held until it answers.

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QLoggingCategory>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "boardlink/ports/virtualport.h"
#include "common/chips/cable.h"
#include "common/platform/platform.h"
#include "common/wire/addresses.h"
#include "common/wire/boardprotocol.h"
#include "common/wire/boardsocket.h"

namespace boardlink {

Q_DECLARE_LOGGING_CATEGORY(lcVirtualPort)

// A board started by the program is given this long to come up, and looked for this often.
inline constexpr auto kBoardStartWait = std::chrono::seconds(5);
inline constexpr auto kBoardStartPoll = std::chrono::milliseconds(20);
// Pipelined writes wait in the buffer up to this many bytes (a few hundred drives).
inline constexpr std::size_t kSendBufferBytes = 4096;
// A board that runs answers a hello within this; a slower answer is picked up at a later access.
inline constexpr auto kFirstAnswerWait = std::chrono::milliseconds(50);
// A board that refuses or hangs up is asked again less and less often, up to this interval.
inline constexpr auto kLongestRetryInterval = std::chrono::seconds(8);
// Writes made while a board the program started comes up wait for it, up to this many bytes
// (a few thousand drives) and as long as the board is given to come up.
inline constexpr std::size_t kHeldBytes = 64 * 1024;

inline std::int64_t Ns(std::chrono::nanoseconds d) {
    return d.count();
}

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
        static constexpr const char* kReaches[] = {"connected", "no board", "no answer", "busy"};
        qCDebug(lcVirtualPort, "%s: %s: %s (generation %u, %zu bytes held)", name(), PortLabel(base_).c_str(),
                kReaches[static_cast<int>(reach)], generation_, held_.size());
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
        qCDebug(lcVirtualPort, "%s: %s: started a board; the next cycle carries the mode word", name(),
                PortLabel(base_).c_str());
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
        qCDebug(lcVirtualPort, "%s: %s: connection lost (%s)", name(), PortLabel(base_).c_str(),
                why == Reach::NoBoard ? "no board" : "no answer");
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

}  // namespace boardlink
