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
// The PC's registers (data and control latches) live on the PC side, in boardlink::PrinterPort;
// the board sees and answers pin levels only.

#include <cstdint>

#include "common/chips/boardtime.h"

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

}  // namespace board
