#pragma once
// A fake port that records every access as a trace line ("out 0x378 0x0d", "in 0x37a 0x0e",
// "sleep 10") and answers reads like a printer port: data and control read back what was
// written, status comes from a script (0x7F, nothing attached, by default). It never sleeps.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "boardlink/bus/bus.h"
#include "boardlink/ports/portio.h"

namespace testsupport {

class RecordingPort : public boardlink::PortIo {
public:
    // Answers a read of the status or control register; nullopt keeps the default answer.
    using ReadHook = std::function<std::optional<std::uint8_t>(std::uint16_t port)>;

    void out(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in(std::uint16_t port) override;
    void sleep(std::uint32_t ms) override { lines.push_back(boardlink::FormatSleep(ms)); }

    // Lines recorded since the last take, and forgets them.
    std::vector<std::string> take();
    std::size_t writeCount() const;

    std::vector<std::string> lines;
    ReadHook onRead;
    std::uint8_t status = 0x7F;

private:
    std::uint8_t data_[2]{};
    std::uint8_t control_[2]{};
};

// Installs a RecordingPort as the bus's backend for the fixture's lifetime, with the bus state
// as the frame leaves it at start.
class BusFixture {
public:
    BusFixture();
    ~BusFixture();
    RecordingPort port;
};

}  // namespace testsupport
