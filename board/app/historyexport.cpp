#include "board/app/historyexport.h"

#include <algorithm>

#include "boardlink/trace/vcdtrace.h"

namespace board::app {

namespace {

constexpr std::uint8_t kWriteStrobe = BusDecoder::kWriteStrobePin;

void WriteVcd(const History& history, std::uint64_t from, std::uint64_t to, std::ostream& out) {
    // The waveform starts from the board as it was just before the first record.
    const Record& first = history.at(from);
    const auto before = from > history.first() ? history.boardAfter(from - 1) : nullptr;
    const auto start = history.boardAfter(from);
    const Board& at = before ? *before : *start;
    const PcPins pins{static_cast<std::uint8_t>(first.data | kWriteStrobe | BusDecoder::kReadStrobePin),
                      first.control};
    boardlink::VcdRecorder vcd(out, Time(first.time), "exported from the board's bus monitor", pins,
                               &at.ppi(), at.snapshot(Time(first.time)).ports);
    BusDecoder decoder;
    for (std::uint64_t n = from; n <= to; ++n) {
        const Record& r = history.at(n);
        const Time t(r.time);
        if (r.kind == RecordKind::Write) {
            vcd.drive({static_cast<std::uint8_t>(r.data & ~kWriteStrobe), r.control}, t);
            vcd.drive({r.data, r.control}, t);
        } else if (r.kind == RecordKind::Read) {
            decoder.drive({r.data, r.control});
            vcd.drive({r.data, r.control}, t);
            vcd.sense(decoder.sense(r.value), t);
        }
    }
    vcd.finish(Time(history.at(to).time));
    vcd.flush();
}

}  // namespace

void ExportHistory(const History& history, std::uint64_t from, std::uint64_t to, ExportFormat format,
                   std::ostream& out) {
    if (history.size() == 0) return;
    from = std::max(from, history.first());
    to = std::min(to, history.end() - 1);
    if (from > to) return;
    if (format == ExportFormat::Vcd) return WriteVcd(history, from, to, out);
    if (format == ExportFormat::Csv) out << Row::csvHeader() << '\n';
    for (std::uint64_t n = from; n <= to; ++n) {
        const Row row = history.row(n);
        out << (format == ExportFormat::Csv ? row.csv() : row.text()) << '\n';
    }
}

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
