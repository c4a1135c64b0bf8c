#pragma once
// The file a program's --trace writes. It is opened close-on-exec, so that no program started from
// this one (the board) holds it open. A write that fails does not stop the program: one line on
// stderr names the file and the cause, and the rest of the trace is dropped.

#include <ostream>
#include <string>

#include "common/platform/filebuffer.h"

namespace boardlink {

class TraceFile {
public:
    TraceFile();
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // Creates the file, or empties it; empty on success, else why not. program names the teller of
    // a later write error.
    std::string open(const std::string& path, const std::string& program);
    bool isOpen() const { return buffer_.isOpen(); }
    // Where the tracers write.
    std::ostream& stream() { return stream_; }
    // Whether a write has failed (and the trace is being dropped since).
    bool failed() const { return buffer_.error() != 0; }
    // Writes out what is buffered and closes the file.
    void close();

private:
    std::string path_;
    std::string program_;
    FileBuffer buffer_;
    std::ostream stream_;
};

}  // namespace boardlink
