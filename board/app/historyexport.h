#pragma once
// A stretch of a board's history written out: as the monitor's rows (text), as CSV, or as the
// same VCD waveform as the board's recordings.

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "board/model/history.h"

namespace board::app {

enum class ExportFormat { Text, Csv, Vcd };

// Writes a stretch of history piece by piece, each an excerpt taken under the board's lock and
// written without it. Pieces come in order; a VCD wants them to follow each other.
class HistoryWriter {
public:
    HistoryWriter(ExportFormat format, std::ostream& out);
    ~HistoryWriter();
    // Every record of the piece from its first().
    void write(HistoryExcerpt& piece);
    // Ends the file (a VCD's last time stamp).
    void finish();

private:
    struct Vcd;
    ExportFormat format_;
    std::ostream& out_;
    bool started_ = false;
    std::unique_ptr<Vcd> vcd_;
};

// Writes records from..to (both included, clipped to the kept ones) of history.
void ExportHistory(const History& history, std::uint64_t from, std::uint64_t to, ExportFormat format,
                   std::ostream& out);

// Records first..last, both included.
struct RecordRun {
    std::uint64_t first, last;
    bool operator==(const RecordRun&) const = default;
};
// Record numbers in any order, as runs of consecutive ones, in order, each number once.
std::vector<RecordRun> RunsOf(std::vector<std::uint64_t> numbers);
// Pieces of the runs no longer than `most` records each, in order: one piece at a time under the
// board's lock keeps the board answering its programs while a long stretch is written.
std::vector<RecordRun> SplitRuns(const std::vector<RecordRun>& runs, std::uint64_t most);

}  // namespace board::app
