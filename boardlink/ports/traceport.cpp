#include "boardlink/ports/traceport.h"

#include <utility>

namespace boardlink {

TracePort::TracePort(PortIo& inner, std::ostream& sink, Clock clock)
    : inner_(inner), sink_(sink), clock_(std::move(clock)), startNs_(clock_()) {}

void TracePort::line(const std::string& access) {
    // The time stamp is taken when the access starts, before a sleep.
    sink_ << (clock_() - startNs_) / 1000 << ' ' << access << '\n';
}

void TracePort::note(const std::string& text) {
    sink_ << "# " << text << '\n';
}

void TracePort::out(std::uint16_t port, std::uint8_t value) {
    line(FormatOut(port, value));
    inner_.out(port, value);
}

std::uint8_t TracePort::in(std::uint16_t port) {
    const std::int64_t before = clock_();
    const std::uint8_t value = inner_.in(port);
    sink_ << (before - startNs_) / 1000 << ' ' << FormatIn(port, value) << '\n';
    return value;
}

void TracePort::sleep(std::uint32_t ms) {
    line(FormatSleep(ms));
    // The program waits anyway: a good moment to let a reader of the file see what happened so far.
    if (ms > 0) sink_.flush();
    inner_.sleep(ms);
}

}  // namespace boardlink
