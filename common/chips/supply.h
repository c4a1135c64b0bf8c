#pragma once
// The board's supply: the ADC's reference and the DAC's full scale.

namespace board {

inline constexpr double kSupplyVolts = 5.0;

}  // namespace board
