#pragma once
// What a watcher of the board hears: every bus cycle the decoder completes, and every other change
// that makes the board what it is (a user input, the module plugged, a power cycle).

#include <cstdint>

#include "board/model/modulekind.h"
#include "common/chips/boardtime.h"
#include "common/chips/cable.h"

namespace board {

enum class BoardChange : std::uint8_t { DipSwitch, DcInput, Key, Knob, Module, Reset };

class BusObserver {
public:
    virtual ~BusObserver() = default;
    // The PC changed its pins; the board has taken them.
    virtual void driven(const PcPins& pins, Time t) = 0;
    // A write cycle ended: the PPI took value at address, and the board has done what follows.
    virtual void wrote(const PcPins& pins, unsigned address, std::uint8_t value, Time t) = 0;
    // The board drove value, the PPI's register at address, in a read cycle.
    virtual void read(const PcPins& pins, unsigned address, std::uint8_t value, Time t) = 0;
    // index: switch, input or knob 0..3 or 0..1, the key's character, or the module; value: on,
    // down, or the knob's volts.
    virtual void changed(BoardChange what, int index, double value, Time t) = 0;
};

}  // namespace board
