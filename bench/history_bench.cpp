// What the bus monitor's history costs: a dotled-demo write into the board with and without the
// history recording it, formatting the rows a monitor shows, and rebuilding the board at a record
// (the worst case: the last record of a block, a whole block replayed).

#include <benchmark/benchmark.h>

#include <memory>

#include "board/model/board.h"
#include "board/model/history.h"

namespace {

using namespace std::chrono_literals;

struct Scanning {
    explicit Scanning(bool recorded) {
        board.select(board::ModuleKind::DotMatrix, t);
        if (recorded) history = std::make_unique<board::History>(board, "LPT1", t);
        write(0x80, 3);
    }
    // One write cycle as the decoder sees it: strobe low, then high.
    void write(std::uint8_t value, unsigned address = 0) {
        board::PcPins pins{static_cast<std::uint8_t>((value & 0xF0) | 0x04 | address),
                           static_cast<std::uint8_t>(value & 0x0F)};
        board.drive(pins, t);
        pins.data |= 0x08;
        board.drive(pins, t);
        t += 3us;
    }
    board::Board board;
    std::unique_ptr<board::History> history;
    board::Time t{};
};

// state.range(0): 1 with the history recording.
void ScanWrite(benchmark::State& state) {
    Scanning s(state.range(0) != 0);
    unsigned k = 0;
    for (auto _ : state) s.write(static_cast<std::uint8_t>(k++ * 37));
    state.SetItemsProcessed(state.iterations());
}

// A screenful of rows, as the monitor's table asks for them.
void FormatRows(benchmark::State& state) {
    Scanning s(true);
    for (unsigned k = 0; k < 3 * board::History::kBlock; ++k) s.write(static_cast<std::uint8_t>(k * 37));
    const std::uint64_t from = s.history->end() - 40;
    for (auto _ : state)
        for (std::uint64_t n = from; n < s.history->end(); ++n) benchmark::DoNotOptimize(s.history->row(n));
    state.SetItemsProcessed(state.iterations() * 40);
}

// state.range(0): records replayed from the copy before.
void RebuildBoard(benchmark::State& state) {
    Scanning s(true);
    for (unsigned k = 0; k < 3 * board::History::kBlock; ++k) s.write(static_cast<std::uint8_t>(k * 37));
    const std::uint64_t at = board::History::kBlock + static_cast<std::uint64_t>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(s.history->stateAfter(at));
}

BENCHMARK(ScanWrite)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);
BENCHMARK(FormatRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(RebuildBoard)
    ->Arg(0)
    ->Arg(board::History::kBlock / 2)
    ->Arg(board::History::kBlock - 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
