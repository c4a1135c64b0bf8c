#pragma once
// ADC0832 two-channel serial 8-bit A/D converter.
//
//   /CS  chip select, low for one conversation; high ends it and floats DO
//   CLK  DI taken on rising edges; DO changes on falling edges
//   DI   start bit (first 1), SGL/DIF, ODD/SIGN
//   DO   null bit 0, D7..D0, then D1..D7 again (LSB first, D0 shared), then 0 until /CS rises
//
// SGL=1: ODD selects CH0 (0) or CH1 (1). SGL=0: differential, CH0-CH1 (ODD=0) or CH1-CH0
// (ODD=1); a negative difference reads 0. Result = round(255 x Vin / Vref), clamped.

#include <array>
#include <cstdint>

#include "common/chips/supply.h"

namespace board {

class Adc0832 {
public:
    static constexpr double kVref = kSupplyVolts;  // the reference pin is tied to the supply

    Adc0832() { reset(); }
    // Deselected, inputs at 0 V.
    void reset();

    void setCs(bool level);
    void setClk(bool level);
    void setDi(bool level) { di_ = level; }
    // DO as the line reads it: high impedance reads 1 through the board's pull-up.
    bool dout() const { return driving_ ? dout_ : true; }
    bool doutDriven() const { return driving_; }

    // Where the conversation stands, counted in rising clocks from the start bit (1) on: 2 SGL/DIF,
    // 3 ODD/SIGN, 4 the multiplexer settles, 5..12 D7..D0 out, 13..19 D1..D7 again. 0 while
    // deselected or waiting for the start bit.
    int clock() const { return clock_; }
    void setInput(int channel, double volts) { vin_[channel & 1] = volts; }
    double input(int channel) const { return vin_[channel & 1]; }
    // The code a conversion of this input selection gives now.
    std::uint8_t convert(bool single, bool odd) const;

private:
    enum class State { Deselected, WaitStart, Sgl, Odd, Sample, MsbFirst, LsbFirst, Trailing };

    void falling();

    State state_;                // where the conversation stands
    bool cs_;                    // /CS pin level
    bool clk_;                   // CLK pin level
    bool di_;                    // DI pin level
    bool single_;                // SGL/DIF as taken
    bool odd_;                   // ODD/SIGN as taken
    std::uint8_t sample_;        // the held conversion result
    int bit_;                    // next data bit to put out
    int clock_;                  // rising clocks from the start bit on
    bool driving_;               // DO out of high impedance
    bool dout_;                  // DO level while driving
    std::array<double, 2> vin_;  // CH0 and CH1 in volts
};

}  // namespace board
