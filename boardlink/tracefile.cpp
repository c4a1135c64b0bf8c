/*
 * Holds the trace in an 8192-byte buffer that is written to the file when full, on flush and at
 * close. The first failed write or close prints one stderr line, and later output is dropped.
 */
#include "tracefile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace boardlink {

// buffer_ is declared before stream_, so it is already built when the stream takes its address.
TraceFile::TraceFile() : stream_(&buffer_) {}

TraceFile::~TraceFile() {
    close();
}

std::string TraceFile::open(const std::string& path, const std::string& program) {
    // A file still open is written out and closed first.
    close();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return std::strerror(errno);
    buffer_.fd = fd;
    buffer_.failed = false;
    buffer_.path = path;
    buffer_.program = program;
    return {};
}

void TraceFile::close() {
    if (buffer_.fd < 0) return;
    buffer_.writeOut();
    // A close error is reported only when no write failure was reported already.
    if (::close(buffer_.fd) != 0 && !buffer_.failed) {
        buffer_.failed = true;
        std::fprintf(stderr, "%s: the trace file '%s' is incomplete: %s\n", buffer_.program.c_str(),
                     buffer_.path.c_str(), std::strerror(errno));
    }
    buffer_.fd = -1;
}

TraceFile::Buffer::int_type TraceFile::Buffer::overflow(int_type c) {
    writeOut();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
}

int TraceFile::Buffer::sync() {
    writeOut();
    return 0;
}

void TraceFile::Buffer::writeOut() {
    const char* from = pbase();
    const char* const end = pptr();
    // The buffer is emptied before writing, so bytes left after a failure, or with no file open,
    // are dropped.
    setp(bytes, bytes + sizeof bytes);
    while (!failed && fd >= 0 && from < end) {
        const ssize_t n = ::write(fd, from, static_cast<std::size_t>(end - from));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed = true;
            std::fprintf(
                stderr,
                "%s: cannot write the trace file '%s': %s; the program carries on without the trace\n",
                program.c_str(), path.c_str(), n < 0 ? std::strerror(errno) : "nothing written");
            return;
        }
        from += n;
    }
}

}  // namespace boardlink
