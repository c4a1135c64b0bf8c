/*
 * Models the PC's SPP registers over a cable end. Writes update the data or control latch and push
 * the new pin levels to the cable only when they changed; reads combine the latches with what the
 * cable senses at time t.
 */
#include "boardlink/ports/printerport.h"

namespace boardlink {

void PrinterPort::reset() {
    dataLatch_ = 0x00;
    controlLatch_ = 0x00;
}

board::PcPins PrinterPort::pins() const {
    // The pins are the control latch's low nibble with bits 0, 1 and 3 inverted: latch 0x00 drives
    // 0x0B.
    return {dataLatch_, static_cast<std::uint8_t>((controlLatch_ ^ kControlInverted) & 0x0F)};
}

void PrinterPort::write(unsigned offset, std::uint8_t value, board::Time t) {
    const board::PcPins before = pins();
    if (offset == kDataOffset) dataLatch_ = value;
    if (offset == kControlOffset) controlLatch_ = value;
    const board::PcPins after = pins();
    // A write to the status offset, or one that leaves the pins as they were, sends nothing down
    // the cable.
    if (cable_ && !(after == before)) cable_->drive(after, t);
}

std::uint8_t PrinterPort::read(unsigned offset, board::Time t) {
    // Nothing attached: the status pins float high and the control lines carry only the PC's drive.
    const board::BoardPins sensed = cable_ ? cable_->sense(t) : board::BoardPins{};
    switch (offset) {
        case kDataOffset:
            return dataLatch_;
        case kStatusOffset:
            // Sensed status 0xF8 reads as 0x7F: Busy is flipped and bits 0..2 are forced to 1.
            return static_cast<std::uint8_t>(((sensed.status & 0xF8) ^ kStatusInverted) | kStatusNoPin);
        case kControlOffset: {
            // A line reads low when either side pulls it low. The high nibble comes from the latch
            // alone.
            const std::uint8_t lines = pins().control & sensed.control;
            return static_cast<std::uint8_t>((controlLatch_ & 0xF0) | ((lines ^ kControlInverted) & 0x0F));
        }
        default:
            return 0xFF;
    }
}

}  // namespace boardlink
