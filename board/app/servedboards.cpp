/*
 * Owns the board servers of one process in a list guarded by a single mutex, and asks another
 * process's LPT1 control socket to serve LPT2. open builds, wires and starts a server under the
 * lock, then calls the opened-callback after releasing it. stopAll marks the set stopped and moves
 * the servers out under the lock, then stops them outside it, so a serving thread blocked in
 * open() can take the lock and return.
 */
#include "board/app/servedboards.h"

#include "common/wire/addresses.h"
#include "common/wire/boardsocket.h"
#include "common/wire/controlclient.h"

namespace board::app {

ServedBoards::ServedBoards(std::string directory) : directory_(std::move(directory)) {}

ServedBoards::~ServedBoards() {
    stopAll();
}

// Refused when the set is stopped or a server already has this base; the first check makes open
// after stopAll fail.
std::string ServedBoards::open(std::uint16_t base) {
    host::BoardServer* opened = nullptr;
    std::function<void(host::BoardServer&)> tell;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return "the board is closing";
        for (const auto& s : servers_)
            if (s->base() == base) return boardlink::PortLabel(base) + " is already open on this board";
        auto server = std::make_unique<host::BoardServer>(base, directory_);
        // Set before it serves: a control script may ask at once.
        server->withBoard([this](host::HostedBoard& h) {
            // The hook re-enters open later, from a serving thread; open takes only mutex_, which
            // is not held then.
            h.openBoard = [this](std::uint16_t other) { return open(other); };
        });
        // A server that fails to start is dropped here, before it is listed, so boards() never
        // sees it.
        if (std::string error = server->start(); !error.empty()) return error;
        opened = server.get();
        servers_.push_back(std::move(server));
        // The callback is copied under the lock and called after it, so it may call boards() or
        // open without deadlock.
        tell = onOpened_;
    }
    if (tell) tell(*opened);
    return {};
}

void ServedBoards::setOnOpened(std::function<void(host::BoardServer&)> onOpened) {
    std::lock_guard lock(mutex_);
    onOpened_ = std::move(onOpened);
}

// The pointers are not owned; stopAll destroys the servers they point at.
std::vector<host::BoardServer*> ServedBoards::boards() const {
    std::lock_guard lock(mutex_);
    std::vector<host::BoardServer*> out;
    for (const auto& s : servers_) out.push_back(s.get());
    return out;
}

void ServedBoards::stopAll() {
    std::vector<std::unique_ptr<host::BoardServer>> stopping;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        onOpened_ = nullptr;
        // Swapping leaves servers_ empty, so a second stopAll or the destructor stops nothing
        // twice.
        stopping.swap(servers_);
    }
    // Outside the lock: a serving thread being joined may be waiting for it in open().
    for (auto& s : stopping) s->stop();
}

std::optional<std::string> AskRunningBoardForLpt2(const std::string& directory) {
    const int fd = boardlink::ConnectLocal(boardlink::ControlSocketPath(directory, boardlink::Lpt1Address));
    // No listener on LPT1's control socket means no running board: nothing, not an error.
    if (fd < 0) return std::nullopt;
    boardlink::SetSocketTimeouts(fd, boardlink::kControlAnswerTimeoutMs);
    boardlink::ControlClient client(fd);
    const auto answer = client.ask("open lpt2");
    switch (answer.end) {
        case boardlink::ControlClient::End::Ok:
            return std::string();
        case boardlink::ControlClient::End::Error:
        case boardlink::ControlClient::End::Busy:
            // The first six characters of the answer line are dropped and the rest is the reason;
            // a line of six or fewer gives a fixed message.
            return answer.line.size() > 6 ? answer.line.substr(6) : "the board on LPT1 refused";
        case boardlink::ControlClient::End::NotSent:
            return "the board on LPT1 did not take the request";
        // A lost connection falls through to the no-answer message below.
        case boardlink::ControlClient::End::Lost:
            break;
    }
    return "the board on LPT1 gave no answer";
}

}  // namespace board::app
