#pragma once
// One entry of the board's history: a bus operation its decoder saw, or another change that made
// the board what it is (an input, the module plugged, a power cycle), in 16 bytes.

#include <cstdint>

#include "common/chips/busdecoder.h"

namespace board {

enum class RecordKind : std::uint8_t { Write, Read, DipSwitch, DcInput, Key, Knob, Module, Reset };

struct Record {
    std::int64_t time;  // board time in nanoseconds
    RecordKind kind;
    std::uint8_t data;      // bus cycles: the PC's data pins (address in bits 0..1); inputs: the index
    std::uint8_t control;   // bus cycles: the PC's control pins
    std::uint8_t value;     // the byte written or read; inputs: on or down; the module plugged
    std::uint16_t program;  // into the history's programs
    std::uint16_t arg;      // a key's character; a knob's volts in kKnobStep
};
static_assert(sizeof(Record) == 16);

inline constexpr double kKnobStep = 1e-4;  // volts a knob record resolves

inline bool IsBusCycle(RecordKind k) {
    return k == RecordKind::Write || k == RecordKind::Read;
}

// The register a bus cycle went to, 0..3.
inline unsigned AddressOf(const Record& r) {
    return r.data & BusDecoder::kAddressPins;
}

}  // namespace board
