#pragma once
// A waveform of what a program does on its printer port: the port's registers turned into pin
// levels and handed to a VcdRecorder.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

#include "boardlink/ports/portio.h"
#include "boardlink/ports/printerport.h"
#include "common/trace/vcdtrace.h"

namespace boardlink {

// A PortIo wrapper (like TracePort) that records the printer port at 0x378 or 0x278, whichever
// the program uses first; accesses to the other one go through unrecorded.
class VcdPort : public PortIo {
public:
    using Clock = std::function<std::int64_t()>;  // nanoseconds, monotonic

    VcdPort(PortIo& inner, std::ostream& sink, Clock clock, std::string_view comment = {});
    ~VcdPort() override;

    void out(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in(std::uint16_t port) override;
    void sleep(std::uint32_t ms) override;
    std::uint32_t boardGeneration(std::uint16_t base) override { return inner_.boardGeneration(base); }

    const VcdLevels& levels() const { return recorder_.levels(); }

private:
    class Probe;
    bool recorded(std::uint16_t port);

    PortIo& inner_;
    Clock clock_;
    VcdRecorder recorder_;
    std::unique_ptr<Probe> probe_;
    std::unique_ptr<PrinterPort> printer_;  // the PC's latches, translated to pins
    std::optional<std::uint16_t> base_;
};

}  // namespace boardlink
