#pragma once
// 74HC595-style 8-bit shift register with storage latch.
//
//   SER    serial data in          SRCLK  shift on the rising edge (SER -> Q0, Qn -> Qn+1)
//   RCLK   storage latch on the rising edge (takes the shift register as it was before a
//          simultaneous SRCLK edge)
//   /OE    outputs enabled while low          Q7'  serial out to the next stage (bit 7)

#include <cstdint>

namespace board {

class ShiftRegister595 {
public:
    ShiftRegister595() { reset(); }
    void reset();

    void setSer(bool level) { ser_ = level; }
    void setSrclk(bool level);
    void setRclk(bool level);
    void setOe(bool level) { oe_ = level; }

    // Q0..Q7 as the pins show them: the storage latch while /OE is low, nothing (0) otherwise.
    std::uint8_t outputs() const { return oe_ ? 0 : storage_; }
    std::uint8_t storage() const { return storage_; }
    bool serialOut() const { return shift_ & 0x80; }

private:
    bool ser_;              // SER pin level
    bool srclk_;            // SRCLK pin level
    bool rclk_;             // RCLK pin level
    bool oe_;               // /OE pin level
    std::uint8_t shift_;    // shift register, bit n = stage Qn
    std::uint8_t storage_;  // storage latch
};

}  // namespace board
