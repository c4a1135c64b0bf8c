#pragma once
// The modules that hang on the PPI; which line of which port each uses is in wiring.h.
// A module sees the PPI's outputs (a line the PPI does not drive counts as at rest) and drives
// levels back on its input lines (1 where it drives nothing: the pull-ups).

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "board/model/modulekind.h"
#include "board/model/persistence.h"
#include "board/model/snapshot.h"
#include "board/model/warnings.h"
#include "board/model/wiring.h"
#include "common/chips/ppi8255.h"

namespace board {

// The PPI's port lines as the module cable carries them.
struct PpiLines {
    std::array<std::uint8_t, 3> latch{};   // output latches
    std::array<std::uint8_t, 3> driven{};  // bits the PPI drives

    // Driven high.
    bool high(Ppi8255::Port p, int bit) const { return (driven[p] & latch[p]) >> bit & 1; }
    // Driven low.
    bool low(Ppi8255::Port p, int bit) const { return (driven[p] & ~latch[p]) >> bit & 1; }
    // The port's byte with undriven bits at 0.
    std::uint8_t value(Ppi8255::Port p) const { return driven[p] & latch[p]; }
};

// A write to the PPI as the module sees it: its lines before and after, and the register (0..3)
// and byte written.
struct LineChange {
    PpiLines before;
    PpiLines after;
    unsigned address = 0;
    std::uint8_t value = 0;

    // The write went to the port or changed its levels (a bit set/reset word on port C).
    bool touched(Ppi8255::Port p) const {
        return address == static_cast<unsigned>(p) || before.value(p) != after.value(p);
    }
};

using PinLevels = std::array<std::uint8_t, 3>;
inline constexpr PinLevels kUndriven = {0xFF, 0xFF, 0xFF};

class Module {
public:
    virtual ~Module() = default;
    // Power-on state, user inputs (switches, keys, knobs) at rest.
    virtual void reset() = 0;
    // Plugged in at time t: the electronics start from power-on; switches and knobs keep their places.
    virtual void powerUp(Time t) { (void)t; }
    // The PPI's outputs changed at time t.
    virtual void outputsChanged(const PpiLines& lines, Time t) = 0;
    // Levels the module drives on the three ports now.
    virtual PinLevels inputs(const PpiLines& lines) const {
        (void)lines;
        return kUndriven;
    }
    // Adds this module's state at time now.
    virtual void fill(Snapshot& s, Time now) const = 0;
    // What the write outputsChanged just took did on this module, in words for the bus monitor
    // ("LED0, LED3 on", "ADC clock 5 of 12: D7 out, DI = 0"); empty when nothing it shows.
    virtual std::string meaning(const LineChange& change) const {
        (void)change;
        return {};
    }
    // What the byte a read of port C gave means on this module ("DIP 1..4 = 1 0 0 1"); empty when
    // nothing.
    virtual std::string readMeaning(const PpiLines& lines, std::uint8_t portC) const {
        (void)lines;
        (void)portC;
        return {};
    }
    // A copy in the same state whose warnings go to log, which must outlive it.
    virtual std::unique_ptr<Module> clone(WarningLog& log) const = 0;
    // Bytes the module holds, its own included.
    virtual std::size_t bytes() const = 0;
};

// Clone and size for a module that holds no warning log and nothing on the heap.
template <class Self, class Base = Module>
class Copyable : public Base {
public:
    std::unique_ptr<Module> clone(WarningLog&) const override {
        return std::make_unique<Self>(static_cast<const Self&>(*this));
    }
    std::size_t bytes() const override { return sizeof(Self); }
};

// The place 0..7, in half steps of 45 electrical degrees, a stepper's phase pattern (A..D in
// bits 0..3) pulls the rotor to; -1 when it pulls nowhere (no phase, or only opposite ones).
int StepperTarget(std::uint8_t phases);

// User inputs reach the input modules through these.
class SwitchBank : public Module {
public:
    void set(int index, bool on) { on_[index & 3] = on; }
    bool on(int index) const { return on_[index & 3]; }

protected:
    std::array<bool, 4> on_{};  // switch or input 1..4
};

class KeypadModule : public Module {
public:
    // False when the key is not on the keypad.
    bool press(char key, bool down);
    bool down(int row, int column) const { return down_[row * 3 + column]; }

protected:
    std::array<bool, 12> down_{};  // by position, as kKeypadLayout
};

class AdcModule : public Module {
public:
    virtual void setKnob(int channel, double volts) = 0;
};

}  // namespace board
