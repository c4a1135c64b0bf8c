#pragma once
// An open file as a stream's buffer. The first write that fails is kept (its errno) and ends the
// writing: what follows is dropped, so a full disk or a closed pipe never stops the writer, and the
// owner decides how to tell.

#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <streambuf>

namespace boardlink {

class FileBuffer : public std::streambuf {
public:
    // failed, if given, hears the errno of the first failed write, once.
    explicit FileBuffer(std::function<void(int)> failed = {}) : failed_(std::move(failed)) { reset(); }
    ~FileBuffer() override { close(); }
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    // Writes into fd from now on (the buffer owns it), with no error kept.
    void attach(int fd) {
        close();
        fd_ = fd;
        error_ = 0;
    }
    bool isOpen() const { return fd_ >= 0; }
    // errno of the first failed write, 0 while every write went through.
    int error() const { return error_; }
    // Writes out what is buffered and closes the file; the errno of a failed close, else 0.
    int close() {
        if (fd_ < 0) return 0;
        drain();
        const int closed = ::close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        return closed;
    }

protected:
    int_type overflow(int_type c) override {
        if (!drain()) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() ? 0 : -1; }

private:
    void reset() { setp(bytes_.data(), bytes_.data() + bytes_.size()); }

    bool drain() {
        const char* next = pbase();
        while (!error_ && fd_ >= 0 && next < pptr()) {
            const ssize_t n = ::write(fd_, next, static_cast<std::size_t>(pptr() - next));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error_ = n < 0 ? errno : EIO;
                if (failed_) failed_(error_);
            }
            if (n > 0) next += n;
        }
        reset();
        return !error_;
    }

    int fd_ = -1;
    int error_ = 0;
    std::function<void(int)> failed_;
    std::array<char, 65536> bytes_;
};

}  // namespace boardlink
