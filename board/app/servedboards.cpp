#include "board/app/servedboards.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "boardlink/wire/addresses.h"
#include "boardlink/wire/boardsocket.h"

namespace board::app {

namespace {
constexpr int kAnswerTimeoutMs = 5000;
constexpr std::size_t kLongestLine = 512;
}  // namespace

ServedBoards::ServedBoards(std::string directory) : directory_(std::move(directory)) {}

ServedBoards::~ServedBoards() {
    stopAll();
}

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
            h.openBoard = [this](std::uint16_t other) { return open(other); };
        });
        if (std::string error = server->start(); !error.empty()) return error;
        opened = server.get();
        servers_.push_back(std::move(server));
        tell = onOpened_;
    }
    if (tell) tell(*opened);
    return {};
}

void ServedBoards::setOnOpened(std::function<void(host::BoardServer&)> onOpened) {
    std::lock_guard lock(mutex_);
    onOpened_ = std::move(onOpened);
}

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
        stopping.swap(servers_);
    }
    // Outside the lock: a serving thread being joined may be waiting for it in open().
    for (auto& s : stopping) s->stop();
}

std::optional<std::string> AskRunningBoardForLpt2(const std::string& directory) {
    const int fd = boardlink::ConnectLocal(boardlink::ControlSocketPath(directory, boardlink::Lpt1Address));
    if (fd < 0) return std::nullopt;
    boardlink::SetSocketTimeouts(fd, kAnswerTimeoutMs);
    std::string answer;
    const std::string request = "open lpt2\n";
    if (::write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return "the board on LPT1 did not take the request";
    }
    // Data lines may come first; the answer is the line "ok" or "error <why>".
    std::string line;
    char c;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            answer = "the board on LPT1 gave no answer";
            break;
        }
        if (c != '\n') {
            if (line.size() < kLongestLine) line += c;
            continue;
        }
        if (line == "ok") break;
        if (line.rfind("error", 0) == 0) {
            answer = line.size() > 6 ? line.substr(6) : "the board on LPT1 refused";
            break;
        }
        line.clear();
    }
    ::close(fd);
    return answer;
}

}  // namespace board::app
