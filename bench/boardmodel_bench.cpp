// What the board model costs under a scanning program and under floods of writes whose time
// stamps never advance: a write cycle into the seven-segment and dot-matrix modules, and one
// snapshot of a display that has been scanned (the reading the window and `state` take).

#include <benchmark/benchmark.h>

#include "board/model/board.h"
#include "boardlink/bus/bus.h"
#include "boardlink/ports/inprocessport.h"

namespace {

using namespace std::chrono_literals;

struct Scanned {
    explicit Scanned(board::ModuleKind kind, board::Time access) : port(access) {
        port.attach(boardlink::Lpt1Address, &board);
        boardlink::SetPortIo(&port);
        boardlink::PortAddress = boardlink::Lpt1Address;
        boardlink::DelayTime = 0;
        boardlink::BuildLevelTable();
        board.select(kind, port.now());
        boardlink::WriteControl(boardlink::ModeAllOutputs);
    }
    ~Scanned() { boardlink::SetPortIo(nullptr); }
    board::Board board;
    boardlink::InProcessPort port;
};

// state.range(0): 1 with the usual 1 us per access, 0 with every access at one stamp.
void SegmentScanWrite(benchmark::State& state) {
    Scanned s(board::ModuleKind::SevenSegment, board::Time(state.range(0) * 1000));
    unsigned k = 0;
    for (auto _ : state) {
        boardlink::WritePort(k & 3, boardlink::PortB);
        boardlink::WritePort(k++ & 1 ? 0x5B : 0x06, boardlink::PortA);
    }
}

void DotMatrixWrite(benchmark::State& state) {
    Scanned s(board::ModuleKind::DotMatrix, board::Time(state.range(0) * 1000));
    unsigned k = 0;
    for (auto _ : state) boardlink::WritePort(static_cast<std::uint8_t>(k++ * 37), boardlink::PortA);
}

void ScannedSnapshot(benchmark::State& state) {
    Scanned s(board::ModuleKind::DotMatrix, 1us);
    for (unsigned k = 0; k < 200000; ++k)
        boardlink::WritePort(static_cast<std::uint8_t>(k * 37), boardlink::PortA);
    for (auto _ : state) benchmark::DoNotOptimize(s.board.snapshot(s.port.now()));
}

BENCHMARK(SegmentScanWrite)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(DotMatrixWrite)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(ScannedSnapshot)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
