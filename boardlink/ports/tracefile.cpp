/*
 * Writes a trace through stream_, which sits on buffer_, a buffer over a file descriptor. open
 * creates or truncates the file and hands the descriptor to buffer_. When a write fails, buffer_'s
 * callback prints one stderr line naming the program and path, and the program runs on. close
 * reports a failing close only when no write failure was seen.
 */
#include "boardlink/ports/tracefile.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace boardlink {

TraceFile::TraceFile()
    : buffer_([this](int error) {
          std::fprintf(stderr,
                       "%s: cannot write the trace file '%s': %s; the program carries on without the trace\n",
                       program_.c_str(), path_.c_str(), std::strerror(error));
      }),
      stream_(&buffer_) {}

TraceFile::~TraceFile() {
    close();
}

std::string TraceFile::open(const std::string& path, const std::string& program) {
    // Reopening first closes any earlier trace.
    close();
    // The file is truncated, 0666 is reduced by the umask, and O_CLOEXEC keeps the descriptor out
    // of child programs.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    // On failure the error text is returned and the earlier path and program are kept. Success
    // returns an empty string.
    if (fd < 0) return std::strerror(errno);
    path_ = path;
    program_ = program;
    buffer_.attach(fd);
    return {};
}

void TraceFile::close() {
    // A close that fails after every write went through still loses the end of the trace.
    if (const int error = buffer_.close(); error && !failed())
        std::fprintf(stderr, "%s: the trace file '%s' is incomplete: %s\n", program_.c_str(), path_.c_str(),
                     std::strerror(error));
}

}  // namespace boardlink
