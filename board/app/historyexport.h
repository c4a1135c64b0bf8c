#pragma once
// A stretch of a board's history written out: as the monitor's rows (text), as CSV, or as the
// same VCD waveform as the board's recordings.

#include <cstdint>
#include <ostream>

#include "board/model/history.h"

namespace board::app {

enum class ExportFormat { Text, Csv, Vcd };

// Writes records from..to (both included, clipped to the kept ones) of history.
void ExportHistory(const History& history, std::uint64_t from, std::uint64_t to, ExportFormat format,
                   std::ostream& out);

}  // namespace board::app
