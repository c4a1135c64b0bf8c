/*
 * Runs the program under check against a private headless board and collects what both did. Start
 * makes a temporary directory, forks the board in its own process group, waits for its control
 * socket, plugs the module, optionally starts a recording, then forks the program with stdout and
 * stderr piped to a reader thread running drain. While the scenario plays, advance, input and
 * state each pull new bus rows through readBus first, so rows_ grows without duplicates. stop ends
 * the program's group, its orphans, the recording and the board, then joins the reader; the
 * destructor calls stop and removes the directory.
 */
#include "checker/livesession.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/wire/addresses.h"
#include "common/wire/boardsocket.h"
#include "common/wire/controlcommands.h"

// The checker's own environment, copied into both children minus the variables that
// ProgramEnvironment replaces or drops.
extern char** environ;

namespace checker {

namespace {

using Clock = std::chrono::steady_clock;

// How long Start polls for the board's control socket; the error text at the timeout says 5 s, so
// the two change together.
constexpr int kBoardStartMs = 5000;
// Time the program's group gets between SIGTERM and SIGKILL in stop.
constexpr int kTermGraceMs = 300;

// The environment of the program: the private board, no board of its own, no display needed.
std::vector<std::string> ProgramEnvironment(const std::string& runtime) {
    // Inherited entries named like the ones appended below are dropped so each appended value is
    // the only one; DISPLAY and WAYLAND_DISPLAY are dropped and not replaced.
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // An entry without '=' gives npos here, so substr keeps the whole entry as its name.
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "XDG_RUNTIME_DIR" || name == "VANTIX_BOARD_AUTOSTART" || name == "VANTIX_IO" ||
            name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "QT_QPA_PLATFORM")
            continue;
        out.push_back(entry);
    }
    out.push_back("XDG_RUNTIME_DIR=" + runtime);
    out.push_back("VANTIX_BOARD_AUTOSTART=0");
    out.push_back("VANTIX_IO=virtual");
    out.push_back("QT_QPA_PLATFORM=offscreen");
    return out;
}

// The pointers point into the strings' buffers, so strings must outlive the result and must not
// grow; the trailing nullptr ends the array as execle and execvpe require.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Our children now: the ones we started and whatever they orphaned (we are their subreaper).
std::vector<pid_t> Children() {
    std::vector<pid_t> out;
    DIR* proc = ::opendir("/proc");
    if (!proc) return out;
    const pid_t self = ::getpid();
    while (dirent* e = ::readdir(proc)) {
        // Non-numeric entries such as "self" give 0 from atoi and are skipped.
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string text;
        std::getline(stat, text);
        // pid (comm) state ppid ...: the name may hold blanks and parentheses
        const auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        // The state character is read only to step past it; a process that vanished after readdir
        // gives an empty line and was already skipped by the npos check.
        if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == self)
            out.push_back(pid);
    }
    ::closedir(proc);
    return out;
}

// Waits up to ms for pid to end; true when it has (and is reaped).
bool WaitFor(pid_t pid, int ms, int* status = nullptr) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    int s = 0;
    while (true) {
        const pid_t r = ::waitpid(pid, &s, WNOHANG);
        // ECHILD means pid is not, or no longer, our child and counts as ended; status then stays
        // 0.
        if (r == pid || (r < 0 && errno == ECHILD)) {
            if (status) *status = s;
            return true;
        }
        if (Clock::now() >= until) return false;
        Sleep(5);
    }
}

// Same convention as Evidence's exit code: a normal exit gives its status, a signal gives 128 plus
// its number (SIGKILL, 9, gives 137), anything else 255.
int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 255;
}

}  // namespace

// Every failure returns nullptr with error set; dropping s then runs the destructor, whose stop
// ends whatever was already started and removes the directory.
std::unique_ptr<LiveSession> LiveSession::Start(const LiveOptions& options, std::string& error) {
    std::unique_ptr<LiveSession> s(new LiveSession);
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is used only when it is absolute; mkdtemp rewrites the XXXXXX in place, so pattern
    // then holds the new directory's path.
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/vantix-check-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error = "cannot make a private directory: " + std::string(std::strerror(errno));
        return nullptr;
    }
    s->directory_ = pattern;
    const std::string runtime = s->directory_ + "/vantix5";

    // The board, in its own process group, with the private runtime directory.
    const std::string log = s->directory_ + "/board.log";
    // Built before fork so the child does no allocation between fork and exec.
    std::vector<std::string> boardEnv = ProgramEnvironment(s->directory_);
    auto boardEnvp = Pointers(boardEnv);
    s->board_ = ::fork();
    if (s->board_ < 0) {
        error = "cannot start the board: " + std::string(std::strerror(errno));
        return nullptr;
    }
    // setpgid is called in both child and parent so the group exists whichever runs first; stop's
    // kill(-board_) depends on it. close_range leaves the board none of the checker's descriptors,
    // and 127 reports a failed exec.
    if (s->board_ == 0) {
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDONLY);
        const int logFd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(null, 0);
        ::dup2(logFd, 1);
        ::dup2(logFd, 2);
        ::close_range(3, ~0U, 0);
        ::execle(options.boardProgram.c_str(), "vantix-board", "--headless", static_cast<char*>(nullptr),
                 boardEnvp.data());
        ::_exit(127);
    }
    ::setpgid(s->board_, s->board_);
    const std::string control = boardlink::ControlSocketPath(runtime, boardlink::Lpt1Address);
    const auto until = Clock::now() + std::chrono::milliseconds(kBoardStartMs);
    int fd = -1;
    // The socket appears only once the board listens, so connecting is retried every 10 ms until
    // it succeeds, the board dies or the deadline passes.
    while ((fd = boardlink::ConnectLocal(control)) < 0) {
        int status = 0;
        if (::waitpid(s->board_, &status, WNOHANG) == s->board_) {
            // Already reaped here, so board_ is cleared to keep stop from signalling a pid that
            // may be reused; the log's first line is the reason given.
            s->board_ = -1;
            std::ifstream in(log);
            std::string why;
            std::getline(in, why);
            error = "the board did not start (" + options.boardProgram + "): " + why;
            return nullptr;
        }
        if (Clock::now() >= until) {
            error = "the board did not listen within 5 s";
            return nullptr;
        }
        Sleep(10);
    }
    // Bounds each answer wait, so a board that stops talking makes ask return instead of hanging
    // the run.
    boardlink::SetSocketTimeouts(fd, boardlink::kControlAnswerTimeoutMs);
    s->control_ = std::make_unique<boardlink::ControlClient>(fd);
    using End = boardlink::ControlClient::End;
    const auto plugged = s->control_->ask("module " + options.module);
    if (plugged.end != End::Ok) {
        error = "the board would not plug '" + options.module + "': " + plugged.line;
        return nullptr;
    }
    s->readBus();  // the rows so far are the board's, not the program's
    // lastRow_ keeps the board's last row number, so later readings add only rows numbered after
    // it.
    s->rows_.clear();
    if (!options.recordTo.empty()) {
        const auto recorded = s->control_->ask("record " + options.recordTo);
        if (recorded.end != End::Ok) {
            error = "the board would not record to " + options.recordTo + ": " + recorded.line;
            return nullptr;
        }
        s->recording_ = true;
    }

    // The program, in its own process group; a status pipe tells whether exec worked.
    int out[2], err[2], status[2];
    // O_CLOEXEC on every pipe: on a successful exec the status write end closes, while dup2 clears
    // the flag on descriptors 1 and 2 so those stay open in the program.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0 || ::pipe2(status, O_CLOEXEC) != 0) {
        error = "cannot make pipes: " + std::string(std::strerror(errno));
        return nullptr;
    }
    std::vector<std::string> env = ProgramEnvironment(s->directory_);
    auto envp = Pointers(env);
    std::vector<std::string> args = options.command;
    auto argv = Pointers(args);
    // Set just before the fork, so now() counts from the program's start.
    s->started_ = Clock::now();
    s->program_ = ::fork();
    if (s->program_ < 0) {
        error = "cannot start the program: " + std::string(std::strerror(errno));
        return nullptr;
    }
    if (s->program_ == 0) {
        ::setpgid(0, 0);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execvpe(argv[0], argv.data(), envp.data());
        const int why = errno;
        [[maybe_unused]] const auto n = ::write(status[1], &why, sizeof why);
        ::_exit(127);
    }
    ::setpgid(s->program_, s->program_);
    ::close(out[1]);
    ::close(err[1]);
    ::close(status[1]);
    // The read blocks until exec succeeds (EOF, n is 0) or fails (the child writes errno, n is its
    // size); it sees EOF only because the parent closed status[1] above.
    int why = 0;
    const auto n = ::read(status[0], &why, sizeof why);
    ::close(status[0]);
    if (n == static_cast<ssize_t>(sizeof why)) {
        ::close(out[0]);
        ::close(err[0]);
        // Reaps the child that exited with 127 and clears program_ so stop does not signal that
        // pid.
        WaitFor(s->program_, 1000);
        s->program_ = -1;
        error = "cannot run " + options.command[0] + ": " + std::strerror(why);
        return nullptr;
    }
    s->outFd_ = out[0];
    s->errFd_ = err[0];
    s->outLimit_ = options.outputLimit;
    // The thread keeps a raw pointer to the session; stop joins it before the session goes away.
    s->reader_ = std::thread([p = s.get()] { p->drain(); });
    return s;
}

LiveSession::~LiveSession() {
    stop();
    if (!directory_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
}

// Polls both pipes with a 50 ms timeout so readerStop_ is checked regularly; a read of 0 or an
// error closes that pipe, and the loop ends when both are closed. Bytes beyond the limit are still
// read and thrown away so the program never blocks on a full pipe.
void LiveSession::drain() {
    char buffer[65536];
    std::vector<pollfd> fds = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        {
            std::lock_guard lock(mutex_);
            if (readerStop_) break;
        }
        if (::poll(fds.data(), fds.size(), 50) <= 0) continue;
        for (auto& p : fds) {
            if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(p.fd);
                p.fd = -1;
                --open;
                continue;
            }
            std::lock_guard lock(mutex_);
            const bool isOut = &p == &fds[0];
            std::string& keep = isOut ? out_ : err_;
            // stderr keeps a sixteenth of the stdout limit, 64 KiB for 1 MiB, and its excess is
            // not counted in outDropped_.
            const std::size_t limit = isOut ? outLimit_ : outLimit_ / 16;
            // With a limit of 100, 90 bytes kept and 30 read: room is 10, so 10 are appended and
            // 20 added to outDropped_.
            const std::size_t room = limit > keep.size() ? limit - keep.size() : 0;
            keep.append(buffer, std::min<std::size_t>(room, static_cast<std::size_t>(n)));
            if (isOut && static_cast<std::size_t>(n) > room)
                outDropped_ += static_cast<std::size_t>(n) - room;
        }
    }
    for (auto& p : fds)
        if (p.fd >= 0) ::close(p.fd);
    std::lock_guard lock(mutex_);
    readerDone_ = true;
}

Ms LiveSession::now() {
    // Fractional milliseconds of wall-clock time since the program was forked.
    return std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
}

void LiveSession::advance(Ms ms) {
    // Reads the bus at least once even when ms is zero or less, and sleeps at most 20 ms between
    // readings until the wall clock reaches until.
    const Ms until = now() + ms;
    while (true) {
        readBus();
        const Ms left = until - now();
        if (left <= 0) break;
        std::this_thread::sleep_for(
            std::chrono::microseconds(static_cast<long>(std::min(left, 20.0) * 1000)));
    }
}

void LiveSession::readBus() {
    if (!control_ || stopped_) return;
    // Ask for a few rows; when more went by since the last reading, for as many as the board gives.
    for (const int n : {100, static_cast<int>(boardlink::kMonitorMost)}) {
        std::vector<BusRow> got;
        const auto answer = control_->ask("monitor " + std::to_string(n), [&](const std::string& line) {
            if (auto row = ParseMonitorRow(line)) got.push_back(std::move(*row));
        });
        if (answer.end != boardlink::ControlClient::End::Ok) return;
        const bool gap = lastRow_ && !got.empty() && got.front().number > *lastRow_ + 1;
        if (gap && n != static_cast<int>(boardlink::kMonitorMost)) continue;
        if (gap) complete_ = false;
        // Rows numbered at or below lastRow_ were taken already, so overlapping answers add no
        // duplicates.
        for (auto& row : got)
            if (!lastRow_ || row.number > *lastRow_) {
                lastRow_ = row.number;
                rows_.push_back(std::move(row));
            }
        return;
    }
}

std::string LiveSession::input(const std::string& command) {
    if (!control_) return "no board";
    // Rows up to this moment are taken before the input can change anything.
    readBus();
    const auto answer = control_->ask(command);
    // An empty string means the board accepted the command; otherwise it is the board's line or a
    // fixed text when it gave none.
    if (answer.end == boardlink::ControlClient::End::Ok) return {};
    return answer.line.empty() ? "the board stopped answering" : answer.line;
}

std::optional<State> LiveSession::state(std::string& error) {
    if (!control_) {
        error = "no board";
        return std::nullopt;
    }
    readBus();
    std::vector<std::string> lines;
    const auto answer = control_->ask("state", [&](const std::string& line) { lines.push_back(line); });
    if (answer.end != boardlink::ControlClient::End::Ok) {
        error = answer.line.empty() ? "the board stopped answering" : answer.line;
        return std::nullopt;
    }
    return ParseState(lines, error);
}

const std::string& LiveSession::output() {
    std::lock_guard lock(mutex_);
    // The copy is made under the lock so the returned reference does not change while the reader
    // appends; it stays valid only until the next call.
    outCopy_ = out_;
    return outCopy_;
}

std::string LiveSession::errors() {
    std::lock_guard lock(mutex_);
    return err_;
}

std::size_t LiveSession::outputDropped() {
    std::lock_guard lock(mutex_);
    return outDropped_;
}

std::optional<int> LiveSession::exitCode() {
    // Checks without blocking and caches the code, since a reaped pid cannot be waited for twice.
    if (!exit_ && program_ > 0) {
        int status = 0;
        if (::waitpid(program_, &status, WNOHANG) == program_) exit_ = ExitCodeOf(status);
    }
    return exit_;
}

void LiveSession::stop() {
    if (stopped_) return;
    // The program's group: asked, then told.
    if (program_ > 0) {
        // A program that already ended keeps its own code rather than one from the signals below.
        exitCode();
        ::kill(-program_, SIGTERM);
        // The negative pid reaches the whole group even after its leader has ended; SIGKILL below
        // is sent unconditionally for members that ignored SIGTERM.
        if (!exit_) {
            int status = 0;
            if (WaitFor(program_, kTermGraceMs, &status)) exit_ = ExitCodeOf(status);
        }
        ::kill(-program_, SIGKILL);
        if (!exit_) {
            int status = 0;
            if (WaitFor(program_, 2000, &status)) exit_ = ExitCodeOf(status);
        }
    }
    // Whatever left the group (a new session, a group of its own) came to us when its parent ended.
    for (int round = 0; round < 50; ++round) {
        bool any = false;
        for (pid_t pid : Children()) {
            if (pid == board_) continue;
            any = true;
            ::kill(pid, SIGKILL);
            WaitFor(pid, 200);
        }
        if (!any) break;
    }
    // The recording is stopped and the last rows read while the control link still exists;
    // stopped_ is set only afterwards because readBus returns at once when it is set.
    if (control_ && recording_) control_->ask("record stop");
    readBus();
    stopped_ = true;
    control_.reset();
    // The board gets SIGTERM alone first, and its whole group SIGKILL only when it does not end
    // within 2 s.
    if (board_ > 0) {
        ::kill(board_, SIGTERM);
        if (!WaitFor(board_, 2000)) {
            ::kill(-board_, SIGKILL);
            WaitFor(board_, 2000);
        }
        board_ = -1;
    }
    if (reader_.joinable()) {
        // the last output is read once every writer has gone; a writer we could not end is not waited for
        for (int i = 0; i < 100; ++i) {
            {
                std::lock_guard lock(mutex_);
                if (readerDone_) break;
            }
            Sleep(5);
        }
        {
            std::lock_guard lock(mutex_);
            readerStop_ = true;
        }
        reader_.join();
    }
}

}  // namespace checker
