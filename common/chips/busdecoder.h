#pragma once
// The board's bus decoder: turns the printer cable's pin levels into the 8255's bus cycles.
//
//   data pins 0..1  PPI A0..A1          control pins (1, 14, 16, 17)  PPI D0..D3
//   data pin 2      /RD                 status pins 13, 12, 10        PPI D4..D6 while reading
//   data pin 3      /WR (rising edge)   status pin 11                 PPI D7 inverted while reading
//   data pins 4..7  PPI D4..D7 while writing

#include <cstdint>

#include "common/chips/cable.h"

namespace board {

class BusDecoder {
public:
    static constexpr std::uint8_t kAddressPins = 0x03;
    static constexpr std::uint8_t kReadStrobePin = 0x04;   // active low
    static constexpr std::uint8_t kWriteStrobePin = 0x08;  // active low
    static constexpr std::uint8_t kHighNibblePins = 0xF0;
    static constexpr std::uint8_t kNErrorPin = 0x08;  // status pin 15, not connected: pulled high
    static constexpr std::uint8_t kBusyPin = 0x80;    // status pin 11
    // Until the PC first drives its pins the strobes count as idle: whatever levels the port held
    // before a program started are not that program's write.
    static constexpr PcPins kIdlePins{kReadStrobePin | kWriteStrobePin, 0x0F};

    void reset() { pins_ = kIdlePins; }

    // The PC put these levels on its pins. True on the rising edge of /WR: the PPI takes a write
    // now, of writeData() to address().
    bool drive(const PcPins& pins);
    const PcPins& pins() const { return pins_; }

    // The PPI register the address pins select.
    unsigned address() const { return pins_.data & kAddressPins; }
    // A read cycle: /RD low with /WR high; the PPI drives the selected register onto the cable.
    bool reading() const;

    // The byte of a write: D4..D7 from the data pins, D0..D3 from the control lines as the PC's
    // drive and the board's own pull (boardControl, 1 = released) leave them.
    std::uint8_t writeData(std::uint8_t boardControl) const;
    // What the board puts on the cable: in a read cycle, value (what the PPI drives on D0..D7);
    // otherwise every line released.
    BoardPins sense(std::uint8_t value) const;

private:
    PcPins pins_ = kIdlePins;  // the PC's pins as last driven
};

}  // namespace board
