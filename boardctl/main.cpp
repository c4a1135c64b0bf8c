// vantix-boardctl: sends control commands to a running virtual board and prints the answers.
//
//   vantix-boardctl [--lpt2] [--wait SECONDS] COMMAND WORDS...   one command
//   vantix-boardctl [--lpt2] [--wait SECONDS] < script           one command a line
//
// Data lines go to stdout; an "error ..." answer goes to stderr and makes the exit code 1.
// Exit code 2: bad arguments, or no board to talk to.

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "boardsocket.h"
#include "bus.h"
#include "platform.h"

#ifndef VANTIX_VERSION
#define VANTIX_VERSION "0.0.0"
#endif

namespace {

constexpr int kAnswerTimeoutMs = 5000;

const char* kUsage =
    "Usage: vantix-boardctl [--lpt2] [--wait SECONDS] [COMMAND WORDS...]\n"
    "Sends one command (or, without one, each line of stdin) to the virtual board and prints the answers.\n"
    "  --lpt2          the board on LPT2 (0x278) instead of LPT1 (0x378)\n"
    "  --wait SECONDS  wait up to that long for the board to listen\n"
    "Commands: dip <1..4> on|off, dcin <1..4> on|off, key <0..9|A|B> down|up, knob <0|1> <volts>,\n"
    "  module auto|<name>, reset, state, warnings, clear-warnings, help.\n";

class Session {
public:
    explicit Session(int fd) : fd_(fd) {}
    ~Session() { ::close(fd_); }

    // Sends one command and prints its answer; false when the answer is an error or never came.
    bool run(const std::string& command, bool& lost) {
        const std::string line = command + '\n';
        if (::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
            lost = true;
            return false;
        }
        std::string answer;
        while (readLine(answer)) {
            if (answer == "ok") return true;
            if (answer.rfind("error", 0) == 0) {
                std::fprintf(stderr, "vantix-boardctl: %s: %s\n", command.c_str(), answer.c_str());
                return false;
            }
            std::puts(answer.c_str());
        }
        lost = true;
        return false;
    }

private:
    bool readLine(std::string& line) {
        line.clear();
        for (;;) {
            const auto newline = pending_.find('\n');
            if (newline != std::string::npos) {
                line = pending_.substr(0, newline);
                pending_.erase(0, newline + 1);
                return true;
            }
            char buffer[4096];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int fd_;
    std::string pending_;
};

}  // namespace

int main(int argc, char** argv) {
    std::uint16_t base = boardlink::Lpt1Address;
    double waitSeconds = 0;
    std::string command;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (command.empty() && arg == "--lpt2") {
            base = boardlink::Lpt2Address;
        } else if (command.empty() && arg == "--wait" && i + 1 < argc) {
            char* end = nullptr;
            waitSeconds = std::strtod(argv[++i], &end);
            if (*end != '\0' || !(waitSeconds >= 0 && waitSeconds <= 600)) {
                std::fprintf(stderr, "vantix-boardctl: --wait needs seconds from 0 to 600\n");
                return 2;
            }
        } else if (command.empty() && (arg == "--help" || arg == "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (command.empty() && arg == "--version") {
            std::printf("vantix-boardctl %s\n", VANTIX_VERSION);
            return 0;
        } else if (command.empty() && arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "vantix-boardctl: unknown option '%s' (see --help)\n", arg.c_str());
            return 2;
        } else {
            command += (command.empty() ? "" : " ") + arg;
        }
    }
    const boardlink::SocketDirectory directory = boardlink::BoardSocketDirectory();
    if (directory.path.empty()) {
        std::fprintf(stderr, "vantix-boardctl: %s\n", directory.error.c_str());
        return 2;
    }
    const std::string path = boardlink::ControlSocketPath(directory.path, base);
    const std::int64_t deadline = boardlink::MonotonicNs() + static_cast<std::int64_t>(waitSeconds * 1e9);
    int fd = boardlink::ConnectLocal(path);
    while (fd < 0 && boardlink::MonotonicNs() < deadline) {
        boardlink::PlatformSleep(20);
        fd = boardlink::ConnectLocal(path);
    }
    if (fd < 0) {
        std::fprintf(stderr, "vantix-boardctl: no virtual board on %s\n", boardlink::PortLabel(base).c_str());
        return 2;
    }
    boardlink::SetSocketTimeouts(fd, kAnswerTimeoutMs);
    Session session(fd);
    bool lost = false;
    bool allOk = true;
    if (!command.empty()) {
        allOk = session.run(command, lost);
    } else {
        std::string line;
        while (!lost && std::getline(std::cin, line)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            allOk = session.run(line, lost) && allOk;
        }
    }
    if (lost) {
        std::fprintf(stderr, "vantix-boardctl: the board on %s stopped answering\n",
                     boardlink::PortLabel(base).c_str());
        return 2;
    }
    return allOk ? 0 : 1;
}
