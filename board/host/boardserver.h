#pragma once
// One virtual board at one printer-port address, serving its two local sockets on a thread of its
// own: programs speak the binary pin protocol (boardlink/boardprotocol.h), scripts the text
// control protocol (hostedboard.h). The board is shared with the window under one lock.
//
// No client can hold the serving thread: every socket is non-blocking, answers wait in a bounded
// buffer per client, and a recording's file is opened without waiting. A board process that runs
// a server ignores SIGPIPE and SIGXFSZ: a gone reader or a full file is an error to report, not
// the end of the board.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/host/hostedboard.h"

namespace board::host {

// Keeps one program connection's time stamps in order and near the board's clock. A program
// stamps each access when it makes it and the board receives it later, so a stamp ahead of the
// board's clock is never true; one from a broken or hostile client would otherwise hold the
// model's time (an LCD busy for a year, a lamp history trimmed against the future).
class StampClamp {
public:
    // How far a stamp may lead the board's clock: both read the same monotonic clock, so this
    // only has to cover the clock's reading on another core. 50 ms also bounds how long a bad
    // stamp can hold this client's time still: the stamps after it are raised to it until the
    // clock passes it.
    static constexpr Time kAhead = std::chrono::milliseconds(50);
    // How far the first stamp may lie before the connection was accepted: the program may stamp
    // accesses while its connection waits in the backlog. Keeps the model's arithmetic on times
    // far from the clock type's ends.
    static constexpr Time kFirstBehind = std::chrono::seconds(10);

    // The time to use for a stamp that arrived at the board's time now: never before this
    // connection's previous one, never after now + kAhead.
    Time operator()(Time stamp, Time now);

private:
    bool started_ = false;
    Time previous_{};
};

// What one board serves at most, and how long it waits.
struct ServingLimits {
    std::size_t maxClients = 64;  // programs and scripts together; more are told "busy"
    // A client whose answers pile up beyond this (it does not read them) is cut off.
    std::size_t maxPendingOutput = 256 * 1024;
    // A script connection that sends no complete command for this long is closed: with the
    // client limit, idle connections must not keep programs out for good.
    std::chrono::milliseconds controlIdle = std::chrono::seconds(60);
    // When accepting fails for want of descriptors or memory, the listeners rest this long
    // while the connected clients go on being served.
    std::chrono::milliseconds acceptBackoff = std::chrono::milliseconds(100);
};

class BoardServer {
public:
    BoardServer(std::uint16_t base, std::string directory, ServingLimits limits = {});
    ~BoardServer();
    BoardServer(const BoardServer&) = delete;
    BoardServer& operator=(const BoardServer&) = delete;

    // Takes the address (one board per address and user), listens and starts serving. Empty on
    // success, otherwise why not.
    std::string start();
    // Stops serving, closes every connection and removes the sockets.
    void stop();

    // Runs f(HostedBoard&) under the board's lock.
    template <class F>
    auto withBoard(F&& f) {
        std::lock_guard lock(mutex_);
        return f(hosted_);
    }

    std::uint16_t base() const { return base_; }
    const std::string& socketPath() const { return socketPath_; }
    const std::string& controlPath() const { return controlPath_; }
    // accept() calls so far, failed ones included.
    std::uint64_t acceptAttempts() const { return acceptAttempts_; }

private:
    struct Client;
    void serve();
    void accept(int listener, bool control);
    void refuse(int fd, bool control);
    bool readProgram(Client& client);
    bool readControl(Client& client);
    // Runs the script's next complete line, if it has one; false when the script is done with.
    bool runControlLine(Client& client);
    bool flush(Client& client);
    std::string label() const;

    std::uint16_t base_;
    std::string directory_;
    ServingLimits limits_;
    std::string socketPath_;
    std::string controlPath_;
    int lockFd_ = -1;
    int programListener_ = -1;
    int controlListener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    HostedBoard hosted_;
    std::vector<std::unique_ptr<Client>> clients_;  // serving thread only
    Time listenAgain_{};                            // serving thread only: accept backoff until then
    bool acceptFailing_ = false;                    // serving thread only: said so once
    std::atomic<std::uint64_t> acceptAttempts_{0};
};

}  // namespace board::host
