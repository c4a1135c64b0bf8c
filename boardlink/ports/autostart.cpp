/*
 * Decides whether a program may start the virtual board, finds the vantix-board executable, and
 * launches it detached. StartBoardBesideProgram reads its own path from /proc/self/exe and passes
 * its directory and PATH to FindBoardProgram. It then forks twice, so the board runs in its own
 * session, and waits only for the short-lived first child.
 */
#include "boardlink/ports/autostart.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/wire/addresses.h"

namespace boardlink {

bool BoardAutostartAllowed() {
    const char* setting = std::getenv("VANTIX_BOARD_AUTOSTART");
    // Only the exact string "0" forbids a start; unset, empty or any other value allows it.
    return !(setting && std::strcmp(setting, "0") == 0);
}

std::string FindBoardProgram(const std::string& programDirectory, const char* searchPath) {
    constexpr const char* kBoardProgram = "vantix-board";
    std::vector<std::string> directories{programDirectory};
    std::string_view rest = searchPath ? searchPath : "";
    while (!rest.empty()) {
        // find gives npos when no colon is left, so min clamps it to the length and the last entry
        // is taken whole: "/usr/bin::bin" keeps only "/usr/bin".
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        // A relative entry (an empty one is ".") would run whatever the current directory holds.
        if (rest.substr(0, colon).starts_with('/')) directories.emplace_back(rest.substr(0, colon));
        // Clamping colon + 1 lets a final entry empty rest and end the loop.
        rest.remove_prefix(std::min(colon + 1, rest.size()));
    }
    for (const std::string& directory : directories) {
        if (directory.empty()) continue;
        // A trailing slash is not doubled: "/opt/x/" and "/opt/x" both give "/opt/x/vantix-board".
        const std::string path = directory + (directory.ends_with('/') ? "" : "/") + kBoardProgram;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

std::string StartBoardBesideProgram(std::uint16_t base) {
    char self[PATH_MAX];
    // One byte is kept back for the terminator, since readlink writes none.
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
        // The first child exits at once, so the grandchild that runs the board is no child of this
        // program.
        if (::fork() != 0) ::_exit(0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0) ::_exit(127);
        for (int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null, stream);
        // Where close_range fails, descriptors are closed one by one up to the open-file limit,
        // capped at 65536.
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
    // Reaps the first child, which exits right after its fork, so the wait is short and leaves no
    // zombie; EINTR retries.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return {};
}

}  // namespace boardlink
