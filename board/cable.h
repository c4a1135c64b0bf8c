#pragma once
// The printer cable between the PC and the board: only pin levels cross it.
//
//   pin   2..9   D0..D7           PC drives (data register bits 0..7)
//   pin   1      nStrobe          open collector, control register bit 0 (inverted at the pin)
//   pin  14      nAutoFd          open collector, control register bit 1 (inverted at the pin)
//   pin  16      nInit            open collector, control register bit 2
//   pin  17      nSelectIn        open collector, control register bit 3 (inverted at the pin)
//   pin  15/13/12/10/11  nError/Select/PaperOut/nAck/Busy   board drives, status bits 3..7
//                                                          (Busy, bit 7, inverted at the register)
//
// The PC's registers (data and control latches) live on the PC side, in PrinterPort; the board
// sees and answers pin levels only.

#include <cstdint>

#include "boardtime.h"

namespace board {

// Levels the PC puts on the cable. Control: bit 0 pin 1, bit 1 pin 14, bit 2 pin 16, bit 3 pin 17;
// 1 = released (pulled high), 0 = driven low.
struct PcPins {
    std::uint8_t data = 0x00;
    std::uint8_t control = 0x0F;
    friend bool operator==(const PcPins&, const PcPins&) = default;
};

// Levels the board puts on the cable. Control: the board's own pull-downs on the four open-collector
// lines (1 = released), bits as in PcPins. Status: pin levels at their register positions
// (bit 3 pin 15, 4 pin 13, 5 pin 12, 6 pin 10, 7 pin 11); bits 0..2 unused.
struct BoardPins {
    std::uint8_t control = 0x0F;
    std::uint8_t status = 0xF8;
};

// What hangs on the board end of the cable: the board itself, or a connection to it.
class CableEnd {
public:
    virtual ~CableEnd() = default;
    // The PC changed its pins at time t.
    virtual void drive(const PcPins& pins, Time t) = 0;
    // The board's pins at time t, given the PC's pins as last driven.
    virtual BoardPins sense(Time t) = 0;
};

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
    explicit PrinterPort(CableEnd* cable = nullptr) : cable_(cable) { reset(); }

    void reset();
    // Connects the cable's other end; nullptr leaves the port with nothing attached.
    void attach(CableEnd* cable) { cable_ = cable; }
    CableEnd* attached() const { return cable_; }

    void write(unsigned offset, std::uint8_t value, Time t);
    std::uint8_t read(unsigned offset, Time t);

    // Pin levels the PC drives, from the latches.
    PcPins pins() const;

private:
    CableEnd* cable_ = nullptr;
    std::uint8_t dataLatch_;     // data register as last written (reads back as is)
    std::uint8_t controlLatch_;  // control register as last written
};

}  // namespace board
