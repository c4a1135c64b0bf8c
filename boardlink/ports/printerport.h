#pragma once
// The PC's half of the printer cable: the printer port's registers, translated to and from the pin
// levels that cross the cable (board::PcPins, board::BoardPins).

#include <cstdint>

#include "common/chips/cable.h"

namespace boardlink {

// Register offsets from the port's base address.
inline constexpr unsigned kDataOffset = 0;
inline constexpr unsigned kStatusOffset = 1;
inline constexpr unsigned kControlOffset = 2;

// Control register bits 0, 1 and 3 are inverted between register and pin; bit 2 is not.
inline constexpr std::uint8_t kControlInverted = 0x0B;
// Status register bit 7 (Busy, pin 11) reads the inverse of its pin.
inline constexpr std::uint8_t kStatusInverted = 0x80;
// Status register bits 0..2 have no pin and read 1.
inline constexpr std::uint8_t kStatusNoPin = 0x07;

// The PC's printer port (SPP): its two latches and the translation between registers and pins.
class PrinterPort {
public:
    explicit PrinterPort(board::CableEnd* cable = nullptr) : cable_(cable) { reset(); }

    void reset();
    // Connects the cable's other end; nullptr leaves the port with nothing attached.
    void attach(board::CableEnd* cable) { cable_ = cable; }
    board::CableEnd* attached() const { return cable_; }

    void write(unsigned offset, std::uint8_t value, board::Time t);
    std::uint8_t read(unsigned offset, board::Time t);

    // Pin levels the PC drives, from the latches.
    board::PcPins pins() const;

private:
    board::CableEnd* cable_ = nullptr;
    std::uint8_t dataLatch_;     // data register as last written (reads back as is)
    std::uint8_t controlLatch_;  // control register as last written
};

}  // namespace boardlink
