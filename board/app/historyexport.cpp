/*
 * Exports bus monitor history as text, CSV or a VCD waveform. ExportHistory clamps the requested
 * range to the history, cuts it into pieces of at most History::kBlock records, and feeds each
 * excerpt in order to a single HistoryWriter before calling finish. Text and CSV rows are written
 * straight out, with the CSV header before the first non-empty piece. VCD output keeps a recorder
 * and bus decoder across pieces, starting from the board as it was before the first exported
 * record.
 */
#include "board/app/historyexport.h"

#include <algorithm>

#include "common/trace/vcdtrace.h"

namespace board::app {

namespace {
constexpr std::uint8_t kWriteStrobe = BusDecoder::kWriteStrobePin;
}  // namespace

// Lives across write calls so the waveform continues from piece to piece; last holds the latest
// record time for finish.
struct HistoryWriter::Vcd {
    std::unique_ptr<boardlink::VcdRecorder> recorder;
    BusDecoder decoder;
    Time last{};
};

HistoryWriter::HistoryWriter(ExportFormat format, std::ostream& out) : format_(format), out_(out) {}

HistoryWriter::~HistoryWriter() = default;

void HistoryWriter::write(HistoryExcerpt& piece) {
    if (piece.first() >= piece.end()) return;
    if (format_ != ExportFormat::Vcd) {
        // The header is written once per writer, and only for CSV.
        if (!started_ && format_ == ExportFormat::Csv) out_ << Row::csvHeader() << '\n';
        started_ = true;
        for (std::uint64_t n = piece.first(); n < piece.end(); ++n) {
            const Row row = piece.row(n);
            out_ << (format_ == ExportFormat::Csv ? row.csv() : row.text()) << '\n';
        }
        return;
    }
    if (!vcd_) {
        // The waveform starts from the board as it was just before the first record.
        const Record& first = piece.at(piece.first());
        const auto before = piece.boardBefore();
        // The starting pins take the first record's data with both strobe bits set, plus its
        // control byte.
        const PcPins pins{static_cast<std::uint8_t>(first.data | kWriteStrobe | BusDecoder::kReadStrobePin),
                          first.control};
        vcd_ = std::make_unique<Vcd>();
        vcd_->recorder = std::make_unique<boardlink::VcdRecorder>(
            out_, Time(first.time), "exported from the board's bus monitor", pins, &before->ppi(),
            before->snapshot(Time(first.time)).ports);
    }
    for (std::uint64_t n = piece.first(); n < piece.end(); ++n) {
        const Record& r = piece.at(n);
        const Time t(r.time);
        vcd_->last = t;
        if (r.kind == RecordKind::Write) {
            // A write is driven twice at one time, first with the write strobe bit cleared and
            // then as recorded, so each write shows a strobe change.
            vcd_->recorder->drive({static_cast<std::uint8_t>(r.data & ~kWriteStrobe), r.control}, t);
            vcd_->recorder->drive({r.data, r.control}, t);
        } else if (r.kind == RecordKind::Read) {
            // The decoder is given the pins so its sense can turn the read value into pin levels;
            // records that are neither writes nor reads add nothing.
            vcd_->decoder.drive({r.data, r.control});
            vcd_->recorder->drive({r.data, r.control}, t);
            vcd_->recorder->sense(vcd_->decoder.sense(r.value), t);
        }
    }
}

void HistoryWriter::finish() {
    if (!vcd_) return;
    // Closes the waveform at the last record's time; text and CSV exports need nothing here.
    vcd_->recorder->finish(vcd_->last);
    vcd_->recorder->flush();
}

void ExportHistory(const History& history, std::uint64_t from, std::uint64_t to, ExportFormat format,
                   std::ostream& out) {
    HistoryWriter writer(format, out);
    // An empty history writes nothing, not even a CSV header.
    if (history.size() == 0) return;
    from = std::max(from, history.first());
    // The end is exclusive, so the range is clamped to inclusive bounds: with first 100 and end
    // 150, a request for 0 to 1000 exports 100 through 149.
    to = std::min(to, history.end() - 1);
    if (from > to) return;
    for (const RecordRun& piece : SplitRuns({{from, to}}, History::kBlock)) {
        HistoryExcerpt excerpt = history.excerpt(piece.first, piece.last);
        writer.write(excerpt);
    }
    writer.finish();
}

// Sorts and drops duplicates, then joins consecutive numbers into runs: {5,3,4,4,9} gives {3,5}
// and {9,9}.
std::vector<RecordRun> RunsOf(std::vector<std::uint64_t> numbers) {
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    std::vector<RecordRun> runs;
    for (const std::uint64_t n : numbers) {
        if (!runs.empty() && runs.back().last + 1 == n)
            runs.back().last = n;
        else
            runs.push_back({n, n});
    }
    return runs;
}

// A most of 0 counts as 1. For most 4, the run {10,19} becomes {10,13}, {14,17} and {18,19}.
// Comparing run.last minus from, and breaking at run.last, keeps from + most and to + 1 from
// wrapping near the top of the range.
std::vector<RecordRun> SplitRuns(const std::vector<RecordRun>& runs, std::uint64_t most) {
    std::vector<RecordRun> pieces;
    most = std::max<std::uint64_t>(most, 1);
    for (const RecordRun& run : runs) {
        for (std::uint64_t from = run.first; from <= run.last;) {
            const std::uint64_t to = run.last - from < most ? run.last : from + most - 1;
            pieces.push_back({from, to});
            if (to == run.last) break;
            from = to + 1;
        }
    }
    return pieces;
}

}  // namespace board::app
