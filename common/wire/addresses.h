#pragma once
// The printer ports' base I/O addresses; a port's registers follow its base (printerport.h).

#include <cstdint>

namespace boardlink {

inline constexpr std::uint16_t Lpt1Address = 0x378;
inline constexpr std::uint16_t Lpt2Address = 0x278;

}  // namespace boardlink
