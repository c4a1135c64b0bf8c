#pragma once
// A port backend with the board in the program's own process, for tests and benchmarks. Time is
// virtual: every access costs a small fixed time and a sleep advances the clock instead of
// sleeping, so a run is exact and fast.

#include <array>
#include <cstdint>

#include "boardlink/ports/portio.h"
#include "boardlink/ports/printerport.h"
#include "common/chips/cable.h"

namespace boardlink {

class InProcessPort : public PortIo {
public:
    using Time = board::Time;
    static constexpr Time kAccessTime = std::chrono::microseconds(1);  // about one ISA bus access

    explicit InProcessPort(Time accessTime = kAccessTime) : accessTime_(accessTime) {}

    // Puts a board (or nothing) on the printer port at base 0x378 or 0x278.
    void attach(std::uint16_t base, board::CableEnd* board);

    void out(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in(std::uint16_t port) override;
    void sleep(std::uint32_t ms) override { now_ += std::chrono::milliseconds(ms); }

    Time now() const { return now_; }
    // Lets time pass without any access, as a program that waits for its next timer tick.
    void advance(Time d) { now_ += d; }
    // Sets the clock, as a PC whose stamps jump (or a client that sends any stamp it likes).
    void jumpTo(Time t) { now_ = t; }

private:
    PrinterPort* portAt(std::uint16_t base);

    Time accessTime_;
    Time now_{};
    std::array<PrinterPort, 2> lpt_;  // LPT1 (0x378) and LPT2 (0x278)
};

}  // namespace boardlink
