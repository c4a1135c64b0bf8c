#pragma once
// The one seam between the programs and the world: byte-wide port I/O and a millisecond sleep,
// and which board is at the other end of the cable.
// Every backend (nothing attached, the virtual board, real hardware, the tracer) implements it.

#include <cstdint>
#include <string>

namespace boardlink {

class PortIo {
public:
    virtual ~PortIo() = default;
    // Writes the byte to the I/O port.
    virtual void out(std::uint16_t port, std::uint8_t value) = 0;
    // Reads a byte from the I/O port.
    virtual std::uint8_t in(std::uint16_t port) = 0;
    // Suspends the caller at least ms milliseconds; 0 only yields the processor.
    virtual void sleep(std::uint32_t ms) = 0;
    // Which board answers at the printer port's base, as a number that changes when a board that
    // may be at power-on comes to answer there (the first one reached, or one that came after
    // nothing listened): its PPI has not had the program's mode word. It may try to reach the
    // board first, as an access would. A backend that cannot tell keeps one number for ever.
    virtual std::uint32_t boardGeneration(std::uint16_t base) {
        (void)base;
        return 0;
    }
};

// One access as a line of text, the form that traces and golden tests share:
// "out 0x378 0x0d", "in 0x37a 0x0e", "sleep 10".
std::string FormatOut(std::uint16_t port, std::uint8_t value);
std::string FormatIn(std::uint16_t port, std::uint8_t value);
std::string FormatSleep(std::uint32_t ms);

}  // namespace boardlink
