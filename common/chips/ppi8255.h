#pragma once
// 8255 programmable peripheral interface, mode 0 only.
//
//   A1 A0   register         write                         read
//    0  0   port A           output latch                  latch (output) or pins (input)
//    0  1   port B           output latch                  latch or pins
//    1  0   port C           output latch                  per half: latch or pins
//    1  1   control          mode word (bit 7 = 1)         not readable (bus floats: 0xFF)
//                            bit set/reset (bit 7 = 0)
//
// Mode word: bit 4 port A, bit 3 port C upper, bit 1 port B, bit 0 port C lower; 1 = input.
// Bits 6..5 and 2 ask for modes 1 and 2, which the board does not model: it runs them as mode 0.

#include <array>
#include <cstdint>

namespace board {

class Ppi8255 {
public:
    enum Port { A = 0, B = 1, C = 2 };
    enum class WriteResult { Latched, ModeSet, ModeNotZero, BitSetReset };

    static constexpr unsigned kControlAddress = 3;
    // Mode word bits.
    static constexpr std::uint8_t kModeSetFlag = 0x80;
    static constexpr std::uint8_t kModeSelectBits = 0x64;  // group A mode (6..5), group B mode (2)
    static constexpr std::uint8_t kPortAInput = 0x10;
    static constexpr std::uint8_t kPortCUpperInput = 0x08;
    static constexpr std::uint8_t kPortBInput = 0x02;
    static constexpr std::uint8_t kPortCLowerInput = 0x01;
    static constexpr std::uint8_t kPowerOnMode = 0x9B;  // every port an input

    Ppi8255() { reset(); }
    void reset();

    // One write cycle: the byte on D0..D7, taken at the end of /WR.
    WriteResult write(unsigned address, std::uint8_t data);
    // What a read cycle puts on D0..D7. pins: the levels outside devices drive on the three ports,
    // 1 where nothing drives (undriven inputs read 1).
    std::uint8_t read(unsigned address, const std::array<std::uint8_t, 3>& pins) const;

    std::uint8_t latch(Port port) const { return latch_[port]; }
    // The bits of a port the PPI drives (its outputs).
    std::uint8_t outputMask(Port port) const;
    std::uint8_t modeWord() const { return mode_; }

private:
    std::array<std::uint8_t, 3> latch_;  // output latches of ports A, B, C
    std::uint8_t mode_;                  // last mode word
};

}  // namespace board
