#pragma once
// The file a program's --trace writes. It is opened close-on-exec, so that no program started from
// this one (the board) holds it open. A write that fails does not stop the program: one line on
// stderr names the file and the cause, and the rest of the trace is dropped.

#include <ostream>
#include <streambuf>
#include <string>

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
    bool isOpen() const { return buffer_.fd >= 0; }
    // Where the tracers write.
    std::ostream& stream() { return stream_; }
    // Whether a write has failed (and the trace is being dropped since).
    bool failed() const { return buffer_.failed; }
    // Writes out what is buffered and closes the file.
    void close();

private:
    struct Buffer : std::streambuf {
        int fd = -1;
        bool failed = false;
        std::string path;
        std::string program;
        char bytes[8192];

        Buffer() { setp(bytes, bytes + sizeof bytes); }
        int_type overflow(int_type c) override;
        int sync() override;
        void writeOut();
    };
    Buffer buffer_;
    std::ostream stream_;
};

}  // namespace boardlink
