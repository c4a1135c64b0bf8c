/*
 * Models an 8255 in mode 0. write stores a byte in a port's output latch, replaces the mode word,
 * or sets or clears one bit of port C. read mixes each port's latch and its pins by outputMask,
 * which the mode word decides.
 */
#include "common/chips/ppi8255.h"

namespace board {

void Ppi8255::reset() {
    latch_ = {0, 0, 0};
    mode_ = kPowerOnMode;
}

std::uint8_t Ppi8255::outputMask(Port port) const {
    switch (port) {
        case A:
            return (mode_ & kPortAInput) ? 0x00 : 0xFF;
        case B:
            return (mode_ & kPortBInput) ? 0x00 : 0xFF;
        case C:
            return static_cast<std::uint8_t>(((mode_ & kPortCUpperInput) ? 0x00 : 0xF0) |
                                             ((mode_ & kPortCLowerInput) ? 0x00 : 0x0F));
    }
    return 0;
}

Ppi8255::WriteResult Ppi8255::write(unsigned address, std::uint8_t data) {
    // Only A1..A0 are decoded, so address 7 reaches the control register like 3.
    address &= 3;
    if (address != kControlAddress) {
        latch_[address] = data;
        return WriteResult::Latched;
    }
    if (data & kModeSetFlag) {
        // Every mode word clears all output latches, even a repeat of the current one.
        mode_ = data;
        latch_ = {0, 0, 0};
        return (data & kModeSelectBits) ? WriteResult::ModeNotZero : WriteResult::ModeSet;
    }
    // Bit set/reset word: bits 3..1 pick the port C bit and bit 0 gives its level, so 0x0B sets
    // bit 5.
    const unsigned bit = (data >> 1) & 7;
    if (data & 1)
        latch_[C] = static_cast<std::uint8_t>(latch_[C] | (1u << bit));
    else
        latch_[C] = static_cast<std::uint8_t>(latch_[C] & ~(1u << bit));
    return WriteResult::BitSetReset;
}

std::uint8_t Ppi8255::read(unsigned address, const std::array<std::uint8_t, 3>& pins) const {
    address &= 3;
    if (address == kControlAddress) return 0xFF;
    const Port port = static_cast<Port>(address);
    const std::uint8_t out = outputMask(port);
    // Output bits come from the latch and input bits from the pins. With port C upper as input
    // (mask 0x0F), latch 0x05 and pins 0xA0 read 0xA5.
    return static_cast<std::uint8_t>((latch_[port] & out) | (pins[port] & ~out));
}

}  // namespace board
