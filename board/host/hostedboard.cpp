#include "board/host/hostedboard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "board/host/answertext.h"
#include "common/platform/filebuffer.h"
#include "common/trace/vcdtrace.h"

namespace board::host {

namespace {

std::string fileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

// Opens a recording's file for writing, as it is (not yet emptied): only a regular file, never
// through a symbolic link at the last component, and without waiting for a reader (a FIFO would
// hold the board). -1 and why not on failure.
int openRegular(const std::string& path, std::string& why) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
    const int openError = errno;
    struct stat st {};
    if (fd < 0) {
        // The cause by what is there: a FIFO without a reader, for one, fails with "no such device".
        if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            why = "'" + Echo(path, 256) + "' is " + fileKind(st.st_mode) +
                  "; a recording goes to a regular file";
        } else {
            why = "cannot write '" + Echo(path, 256) + "': " + std::strerror(openError);
        }
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "'" + Echo(path, 256) + "' is " + fileKind(st.st_mode) + "; a recording goes to a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// The programs stamp their accesses with the monotonic clock, which is the steady clock here.
HostedBoard::HostedBoard()
    : HostedBoard(std::chrono::duration_cast<Time>(std::chrono::steady_clock::now().time_since_epoch())) {}

std::uint16_t HostedBoard::programConnected(const std::string& name, Time t) {
    program = name;
    const std::uint16_t index = history.programConnected(name, t);
    if (automatic)
        if (const auto kind = ModuleForProgram(name)) board.select(*kind, t);
    return index;
}

void HostedBoard::chooseModule(std::optional<ModuleKind> kind, Time t) {
    automatic = !kind;
    if (kind) {
        board.select(*kind, t);
    } else if (const auto followed = ModuleForProgram(program)) {
        board.select(*followed, t);
    }
}

void HostedBoard::plugForProgram(ModuleKind kind, Time t) {
    board.select(kind, t);
}

void HostedBoard::reset(Time t) {
    const ModuleKind plugged = board.module();
    board.reset(t);
    board.select(plugged, t);
}

struct HostedBoard::Recording {
    std::string path;
    std::unique_ptr<boardlink::FileBuffer> sink;
    std::ostream stream{nullptr};
    std::unique_ptr<boardlink::VcdRecorder> recorder;  // flushes into the stream as it goes

    std::string failure() const {
        return "recording to '" + Echo(path, 256) +
               "' stopped: cannot write: " + std::strerror(sink->error());
    }
};

namespace {

// What went wrong with a recording, where nobody asked: on the board and on stderr.
void Report(HostedBoard& hosted, Time t, const std::string& why) {
    std::fprintf(stderr, "vantix-board: %s\n", why.c_str());
    hosted.board.addWarning(t, why);
}

// A recording whose file took no more ends, and says so.
void StopOnWriteError(HostedBoard& hosted, Time t) {
    if (!hosted.recording->sink->error()) return;
    const std::string why = hosted.recording->failure();
    hosted.recording.reset();
    Report(hosted, t, why);
}

}  // namespace

void HostedBoard::drive(const PcPins& p, Time t) {
    ++drives;
    pins = p;
    board.drive(p, t);
    if (recording) {
        recording->recorder->drive(p, t);
        StopOnWriteError(*this, t);
    }
}

BoardPins HostedBoard::sense(Time t) {
    ++senses;
    const BoardPins out = board.sense(t);
    if (recording) {
        recording->recorder->sense(out, t);
        StopOnWriteError(*this, t);
    }
    return out;
}

std::string HostedBoard::startRecording(const std::string& path, Time t) {
    // The board process writes it, from its own working directory: a relative name would surprise.
    if (path.empty() || path[0] != '/') return "give the recording's full path";
    if (!boardlink::IsVcdFileName(path)) return "a recording is a .vcd file";
    if (std::any_of(path.begin(), path.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return "a recording's path holds no control characters";
    std::string why;
    const int fd = openRegular(path, why);
    if (fd < 0) return why;
    auto r = std::make_unique<Recording>();
    r->path = path;
    r->sink = std::make_unique<boardlink::FileBuffer>();
    r->sink->attach(fd);
    r->stream.rdbuf(r->sink.get());
    const std::string saveName = boardlink::GtkwaveSaveName(path);
    const int saveFd = openRegular(saveName, why);
    if (saveFd < 0) return why;
    boardlink::FileBuffer saveSink;
    saveSink.attach(saveFd);
    // The running recording ends only once the new one can start, so that a refused name changes
    // nothing, and before the files are emptied: they may be its own.
    if (const std::string old = stopRecording(t); !old.empty()) Report(*this, t, old);
    if (::ftruncate(fd, 0) != 0 || ::ftruncate(saveFd, 0) != 0)
        return "cannot write '" + Echo(path, 256) + "': " + std::strerror(errno);
    std::ostream save(&saveSink);
    boardlink::WriteGtkwaveSave(save, path);
    save.flush();
    if (saveSink.error())
        return "cannot write '" + Echo(saveName, 256) + "': " + std::strerror(saveSink.error());
    // The PPI's input bits start at the levels the module drives now, not at what a program last read.
    r->recorder = std::make_unique<boardlink::VcdRecorder>(r->stream, t, "recorded by vantix-board", pins,
                                                           &board.ppi(), board.snapshot(t).ports);
    r->stream.flush();
    if (r->sink->error()) return r->failure();
    recording = std::move(r);
    return {};
}

std::string HostedBoard::stopRecording(Time t) {
    if (!recording) return {};
    recording->recorder->finish(t);
    const std::string why = recording->sink->error() ? recording->failure() : std::string();
    recording.reset();
    return why;
}

}  // namespace board::host
