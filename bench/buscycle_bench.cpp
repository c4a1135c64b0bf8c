// What one bus cycle costs on each backend that needs no board process: nothing attached, the
// board model in this process, and real port I/O with the port instructions themselves replaced
// by no-ops (the backend's own overhead: mapping and checking every access). Delay 0 throughout,
// so a write cycle's two sleeps are two yields.

#include <benchmark/benchmark.h>

#include "board.h"
#include "bus.h"
#include "directport.h"
#include "inprocessport.h"
#include "nullport.h"

namespace {

// Port instructions that do nothing: what is left is the backend's own work per access.
class NoOpSystemPorts : public boardlink::SystemPorts {
public:
    bool portInstructions() const override { return true; }
    int grant(std::uint16_t, unsigned) override { return 0; }
    int dropToInvokingUser() override { return 0; }
    int dropCapabilities() override { return 0; }
    void out(std::uint16_t, std::uint8_t value) override { benchmark::DoNotOptimize(value); }
    std::uint8_t in(std::uint16_t) override { return 0xFF; }
};

// The bus on a backend, LPT1, Delay 0, mode word written once.
class OnBus {
public:
    explicit OnBus(boardlink::PortIo& port) {
        boardlink::SetPortIo(&port);
        boardlink::PortAddress = boardlink::Lpt1Address;
        boardlink::DelayTime = 0;
        boardlink::BuildLevelTable();
        boardlink::WriteControl(boardlink::ModeAllCInput);
    }
    ~OnBus() { boardlink::SetPortIo(nullptr); }
};

void WriteCycles(benchmark::State& state) {
    unsigned value = 0;
    for (auto _ : state) boardlink::WritePort(value++, boardlink::PortA);
}

void ReadCycles(benchmark::State& state) {
    std::uint8_t value = 0;
    for (auto _ : state) {
        boardlink::ReadPort(boardlink::PortC, value);
        benchmark::DoNotOptimize(value);
    }
}

void NoneWriteCycle(benchmark::State& state) {
    boardlink::NullPort port;
    OnBus bus(port);
    WriteCycles(state);
}
void NoneReadCycle(benchmark::State& state) {
    boardlink::NullPort port;
    OnBus bus(port);
    ReadCycles(state);
}

void InProcessWriteCycle(benchmark::State& state) {
    board::Board board;
    board::InProcessPort port;
    port.attach(boardlink::Lpt1Address, &board);
    OnBus bus(port);
    WriteCycles(state);
}
void InProcessReadCycle(benchmark::State& state) {
    board::Board board;
    board::InProcessPort port;
    port.attach(boardlink::Lpt1Address, &board);
    OnBus bus(port);
    ReadCycles(state);
}

void DirectStubbedWriteCycle(benchmark::State& state) {
    NoOpSystemPorts system;
    boardlink::DirectPort port(system, {boardlink::Lpt1Address, boardlink::Lpt2Address});
    if (const std::string error = port.open(); !error.empty()) state.SkipWithError(error.c_str());
    OnBus bus(port);
    WriteCycles(state);
}
void DirectStubbedReadCycle(benchmark::State& state) {
    NoOpSystemPorts system;
    boardlink::DirectPort port(system, {boardlink::Lpt1Address, boardlink::Lpt2Address});
    if (const std::string error = port.open(); !error.empty()) state.SkipWithError(error.c_str());
    OnBus bus(port);
    ReadCycles(state);
}

BENCHMARK(NoneWriteCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(NoneReadCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(InProcessWriteCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(InProcessReadCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectStubbedWriteCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(DirectStubbedReadCycle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
