// What a bus cycle costs on the virtual backend, against a board served on its own thread over
// the real local socket: a write cycle at Delay 0 (pipelined and gathered, no round trip), a read
// cycle (two round trips: control and status) and one round trip alone.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "board/host/boardserver.h"
#include "boardlink/bus/bus.h"
#include "boardlink/ports/virtualport.h"

namespace {

using namespace std::chrono_literals;

class BenchBoard {
public:
    BenchBoard() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantix-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) dir_ = pattern;
        server_ = std::make_unique<board::host::BoardServer>(boardlink::Lpt1Address, dir_);
        error_ = server_->start();
        port_ = std::make_unique<boardlink::VirtualPort>(
            boardlink::VirtualPort::Settings{dir_, "dipsw-demo", 1000ms, 500ms});
        if (error_.empty() && !port_->connect(boardlink::Lpt1Address)) error_ = "the program did not connect";
        boardlink::SetPortIo(port_.get());
        boardlink::PortAddress = boardlink::Lpt1Address;
        boardlink::DelayTime = 0;
        boardlink::BuildLevelTable();
        boardlink::WriteControl(boardlink::ModeAllCInput);
    }
    ~BenchBoard() {
        boardlink::SetPortIo(nullptr);
        port_.reset();
        server_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    const std::string& error() const { return error_; }

private:
    std::string dir_;
    std::string error_;
    std::unique_ptr<board::host::BoardServer> server_;
    std::unique_ptr<boardlink::VirtualPort> port_;
};

void WriteCycleDelay0(benchmark::State& state) {
    BenchBoard board;
    if (!board.error().empty()) state.SkipWithError(board.error().c_str());
    unsigned value = 0;
    for (auto _ : state) boardlink::WritePort(value++, boardlink::PortA);
    std::uint8_t sync = 0;
    boardlink::ReadPort(boardlink::PortC, sync);  // the pipelined writes have all arrived
    benchmark::DoNotOptimize(sync);
}
BENCHMARK(WriteCycleDelay0)->Unit(benchmark::kMicrosecond);

void ReadCycle(benchmark::State& state) {
    BenchBoard board;
    if (!board.error().empty()) state.SkipWithError(board.error().c_str());
    std::uint8_t value = 0;
    for (auto _ : state) {
        boardlink::ReadPort(boardlink::PortC, value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(ReadCycle)->Unit(benchmark::kMicrosecond);

// One socket round trip, the unit a read cycle is counted in: a read of the status register.
void StatusRoundTrip(benchmark::State& state) {
    BenchBoard board;
    if (!board.error().empty()) state.SkipWithError(board.error().c_str());
    for (auto _ : state) benchmark::DoNotOptimize(boardlink::CurrentPortIo().in(boardlink::Lpt1Address + 1));
}
BENCHMARK(StatusRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
