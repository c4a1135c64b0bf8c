#pragma once
// The input programs' side of the bus: the one byte each of them reads the board into.

#include <cstdint>

#include "boardlink/bus/bus.h"

namespace boardlink {

// Receives every read of an input program and keeps the last byte read until the next one.
inline std::uint8_t ReadValue = 0;

// One read cycle of the register into ReadValue; gives the byte read.
inline std::uint8_t ReadInput(unsigned reg) {
    ReadPort(reg, ReadValue);
    return ReadValue;
}

}  // namespace boardlink
