#include "common/wire/controlclient.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace boardlink {

namespace {

// A longer line is cut here: the board's lines are short, and a client keeps no unbounded text.
constexpr std::size_t kLongestLine = 64 * 1024;

bool StartsWith(const std::string& line, std::string_view prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

ControlClient::ControlClient(int fd) : fd_(fd) {}

ControlClient::~ControlClient() {
    if (fd_ >= 0) ::close(fd_);
}

ControlClient::Answer ControlClient::ask(std::string_view command,
                                         const std::function<void(const std::string&)>& onData) {
    const std::string request = std::string(command) + '\n';
    std::string line;
    if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        // A board that closed at once may have said why (it is busy).
        if (readLine(line) && StartsWith(line, "error")) return {End::Busy, line};
        return {End::NotSent, {}};
    }
    while (readLine(line)) {
        if (line == "ok") return {End::Ok, line};
        // Not an answer to the command: the board would not take this connection.
        if (line == kControlBusyLine) return {End::Busy, line};
        if (StartsWith(line, "error")) return {End::Error, line};
        if (onData) onData(line);
    }
    return {End::Lost, {}};
}

bool ControlClient::readLine(std::string& line) {
    line.clear();
    for (;;) {
        const auto newline = pending_.find('\n');
        if (newline != std::string::npos) {
            line = pending_.substr(0, std::min(newline, kLongestLine));
            pending_.erase(0, newline + 1);
            return true;
        }
        if (pending_.size() > kLongestLine) pending_.resize(kLongestLine);
        char buffer[4096];
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace boardlink
