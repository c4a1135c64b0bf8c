/*
 * Each setter compares the new level with the stored one. An SRCLK rise shifts SER into bit 0, and
 * an RCLK rise copies the shift register into storage.
 */
#include "common/chips/shiftregister595.h"

namespace board {

void ShiftRegister595::reset() {
    ser_ = false;
    srclk_ = false;
    rclk_ = false;
    oe_ = true;
    shift_ = 0;
    storage_ = 0;
}

void ShiftRegister595::setSrclk(bool level) {
    if (!srclk_ && level) shift_ = static_cast<std::uint8_t>((shift_ << 1) | (ser_ ? 1 : 0));
    srclk_ = level;
}

void ShiftRegister595::setRclk(bool level) {
    if (!rclk_ && level) storage_ = shift_;
    rclk_ = level;
}

}  // namespace board
