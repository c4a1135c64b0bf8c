#pragma once
// Wraps any backend and writes one line per access, prefixed with the microseconds since the
// tracer started: "1234 out 0x378 0x0d", "1250 in 0x37a 0x0e", "1260 sleep 10".
// Two runs of a program can be compared with diff once the first column is cut off.

#include <cstdint>
#include <functional>
#include <ostream>

#include "boardlink/ports/portio.h"

namespace boardlink {

class TracePort : public PortIo {
public:
    using Clock = std::function<std::int64_t()>;  // nanoseconds, monotonic

    TracePort(PortIo& inner, std::ostream& sink, Clock clock);
    // A comment line, "# text", e.g. where the program's addresses really go.
    void note(const std::string& text);
    void out(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in(std::uint16_t port) override;
    void sleep(std::uint32_t ms) override;
    std::uint32_t boardGeneration(std::uint16_t base) override { return inner_.boardGeneration(base); }

private:
    void line(const std::string& access);

    PortIo& inner_;
    std::ostream& sink_;
    Clock clock_;
    std::int64_t startNs_;
};

}  // namespace boardlink
