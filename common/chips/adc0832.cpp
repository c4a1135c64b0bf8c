/*
 * Models the converter's serial conversation as a state machine stepped by pin edges. setCs opens
 * or ends a conversation, and rising CLK edges take the start bit, SGL and ODD from DI. Falling
 * edges take the sample and shift DO out, MSB first and then LSB first. convert turns the held
 * input voltages into the code.
 */
#include "common/chips/adc0832.h"

#include <algorithm>
#include <cmath>

namespace board {

void Adc0832::reset() {
    state_ = State::Deselected;
    cs_ = true;
    clk_ = false;
    di_ = false;
    single_ = false;
    odd_ = false;
    sample_ = 0;
    bit_ = 0;
    clock_ = 0;
    driving_ = false;
    dout_ = false;
    vin_ = {0.0, 0.0};
}

std::uint8_t Adc0832::convert(bool single, bool odd) const {
    // Differential with a negative result: CH0 = 1 V and CH1 = 2 V with ODD = 0 gives -1 V, the
    // code rounds negative, and the clamp reads 0.
    double volts = single ? vin_[odd ? 1 : 0] : (odd ? vin_[1] - vin_[0] : vin_[0] - vin_[1]);
    const double code = std::round(255.0 * volts / kVref);
    return static_cast<std::uint8_t>(std::clamp(code, 0.0, 255.0));
}

void Adc0832::setCs(bool level) {
    // Driving the same level again is ignored, so re-asserting /CS low mid-conversation does not
    // restart it.
    if (level == cs_) return;
    cs_ = level;
    driving_ = false;
    clock_ = 0;
    state_ = level ? State::Deselected : State::WaitStart;
}

void Adc0832::setClk(bool level) {
    const bool rising = !clk_ && level;
    const bool fallingEdge = clk_ && !level;
    clk_ = level;
    // clk_ is updated before this check so that edges stay correct once /CS falls.
    if (cs_) return;
    if (fallingEdge) {
        falling();
        return;
    }
    if (!rising) return;
    // While waiting, only a rising clock with DI high counts, so the start bit is clock 1 and
    // leading zeros leave the count at 0.
    if (state_ != State::WaitStart || di_) ++clock_;
    switch (state_) {
        case State::WaitStart:
            if (di_) state_ = State::Sgl;  // leading zeros are ignored
            break;
        case State::Sgl:
            single_ = di_;
            state_ = State::Odd;
            break;
        case State::Odd:
            odd_ = di_;
            state_ = State::Sample;
            break;
        default:
            break;
    }
}

void Adc0832::falling() {
    switch (state_) {
        case State::Sample:
            sample_ = convert(single_, odd_);
            driving_ = true;
            dout_ = false;  // the null bit
            bit_ = 7;
            state_ = State::MsbFirst;
            break;
        case State::MsbFirst:
            dout_ = (sample_ >> bit_) & 1;
            // The old value is compared: after D0 goes out (bit_ 0) the LSB-first run starts at
            // D1, since D0 is shared.
            if (bit_-- == 0) {
                bit_ = 1;
                state_ = State::LsbFirst;
            }
            break;
        case State::LsbFirst:
            dout_ = (sample_ >> bit_) & 1;
            if (++bit_ == 8) state_ = State::Trailing;
            break;
        case State::Trailing:
            dout_ = false;
            break;
        default:
            break;
    }
}

}  // namespace board
