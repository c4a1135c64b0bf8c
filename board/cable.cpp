/*
 * Translates between the PC's register view and the pin levels on the cable: writes update a latch
 * and pass the pins to the cable end only when they changed, and reads combine the latches with
 * the board's pins.
 */
#include "cable.h"

namespace board {

void PrinterPort::reset() {
    dataLatch_ = 0x00;
    controlLatch_ = 0x00;
}

PcPins PrinterPort::pins() const {
    // Example: controlLatch_ 0x00 gives 0x0B, pins 1, 14 and 17 released, pin 16 driven low.
    return {dataLatch_, static_cast<std::uint8_t>((controlLatch_ ^ kControlInverted) & 0x0F)};
}

void PrinterPort::write(unsigned offset, std::uint8_t value, Time t) {
    const PcPins before = pins();
    if (offset == kDataOffset) dataLatch_ = value;
    if (offset == kControlOffset) controlLatch_ = value;
    const PcPins after = pins();
    if (cable_ && !(after == before)) cable_->drive(after, t);
}

std::uint8_t PrinterPort::read(unsigned offset, Time t) {
    // Nothing attached: the status pins float high and the control lines carry only the PC's drive.
    const BoardPins board = cable_ ? cable_->sense(t) : BoardPins{};
    switch (offset) {
        case kDataOffset:
            return dataLatch_;
        case kStatusOffset:
            // Bits 0..2 are masked off and then forced to 1.
            return static_cast<std::uint8_t>(((board.status & 0xF8) ^ kStatusInverted) | kStatusNoPin);
        case kControlOffset: {
            // Open-collector lines: a line reads low when either side pulls it down, hence the
            // AND.
            const std::uint8_t lines = pins().control & board.control;
            return static_cast<std::uint8_t>((controlLatch_ & 0xF0) | ((lines ^ kControlInverted) & 0x0F));
        }
        default:
            return 0xFF;
    }
}

}  // namespace board
