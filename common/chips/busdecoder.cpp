/*
 * Turns the PC's pin levels into PPI bus cycles: drive stores the pins and reports /WR's rising
 * edge, and writeData and sense build the bytes that cross the cable in each direction.
 */
#include "common/chips/busdecoder.h"

namespace board {

bool BusDecoder::drive(const PcPins& pins) {
    // Rising edge only: the old /WR level was low and the new one is high; pins_ starts idle, so a
    // program's first drive cannot raise an edge.
    const bool writeEdge = !(pins_.data & kWriteStrobePin) && (pins.data & kWriteStrobePin);
    pins_ = pins;
    return writeEdge;
}

bool BusDecoder::reading() const {
    return !(pins_.data & kReadStrobePin) && (pins_.data & kWriteStrobePin);
}

std::uint8_t BusDecoder::writeData(std::uint8_t boardControl) const {
    // Open-collector lines read low if either side pulls: PC 0x0F with board 0x05 gives 0x05.
    const std::uint8_t low = pins_.control & boardControl & 0x0F;
    return static_cast<std::uint8_t>((pins_.data & kHighNibblePins) | low);
}

BoardPins BusDecoder::sense(std::uint8_t value) const {
    BoardPins out;
    if (!reading()) return out;
    out.control = value & 0x0F;
    const std::uint8_t busy = (value & 0x80) ? 0 : kBusyPin;  // D7 goes out inverted
    out.status = static_cast<std::uint8_t>((value & 0x70) | busy | kNErrorPin);
    return out;
}

}  // namespace board
