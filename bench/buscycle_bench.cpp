// What one bus cycle costs on each backend that needs no board process: nothing attached, the
// board model in this process, and real port I/O with the port instructions themselves replaced
// by no-ops (the backend's own overhead: mapping and checking every access). Delay 0 throughout,
// so a write cycle's two sleeps are two yields.

#include <benchmark/benchmark.h>

#include "board/model/board.h"
#include "boardlink/bus/bus.h"
#include "boardlink/ports/directport.h"
#include "boardlink/ports/inprocessport.h"
#include "boardlink/ports/nullport.h"

namespace {

// Port instructions that do nothing: what is left is the backend's own work per access.
class NoOpSystemPorts : public boardlink::SystemPorts {
public:
    bool portInstructions() const override { return true; }
    bool root() const override { return true; }
    int grant(std::uint16_t, unsigned) override { return 0; }
    void keepRealtimeAllowance() override {}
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

// The backends, each with whatever it needs beside it.
struct None {
    boardlink::NullPort port;
    std::string error;
};

struct InProcess {
    InProcess() { port.attach(boardlink::Lpt1Address, &board); }
    board::Board board;
    boardlink::InProcessPort port;
    std::string error;
};

// The parallel-port device with ioctls that do nothing: the device path's own work per access.
class NoOpParportKernel : public boardlink::ParportKernel {
public:
    int open(const std::string&) override { return 3; }
    int ioctl(int, unsigned long, void* argument) override {
        benchmark::DoNotOptimize(argument);
        return 0;
    }
    void close(int) override {}
    std::string fileGroup(const std::string&) override { return "lp"; }
    std::string userName() override { return "user"; }
};

using boardlink::PortRoute;

struct DirectStubbed {
    NoOpSystemPorts system;
    NoOpParportKernel kernel;
    boardlink::DirectPort port{
        system, kernel,
        boardlink::PortRoutes{PortRoute{PortRoute::Kind::Raw, {}, boardlink::Lpt1Address, -1},
                              PortRoute{PortRoute::Kind::Raw, {}, boardlink::Lpt2Address, -1}}};
    std::string error = port.open();
};

struct DeviceStubbed {
    NoOpSystemPorts system;
    NoOpParportKernel kernel;
    boardlink::DirectPort port{
        system, kernel,
        boardlink::PortRoutes{PortRoute{PortRoute::Kind::Device, "/dev/parport0", boardlink::Lpt1Address, 0},
                              {}}};
    std::string error = port.open();
};

template <class Backend>
void WriteCycle(benchmark::State& state) {
    Backend backend;
    if (!backend.error.empty()) state.SkipWithError(backend.error.c_str());
    OnBus bus(backend.port);
    unsigned value = 0;
    for (auto _ : state) boardlink::WritePort(value++, boardlink::PortA);
}

template <class Backend>
void ReadCycle(benchmark::State& state) {
    Backend backend;
    if (!backend.error.empty()) state.SkipWithError(backend.error.c_str());
    OnBus bus(backend.port);
    std::uint8_t value = 0;
    for (auto _ : state) {
        boardlink::ReadPort(boardlink::PortC, value);
        benchmark::DoNotOptimize(value);
    }
}

BENCHMARK_TEMPLATE(WriteCycle, None)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ReadCycle, None)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(WriteCycle, InProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ReadCycle, InProcess)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(WriteCycle, DirectStubbed)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ReadCycle, DirectStubbed)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(WriteCycle, DeviceStubbed)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(ReadCycle, DeviceStubbed)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
