#include "boardlink/bus/bus.h"

#include "boardlink/ports/nullport.h"

namespace boardlink {

std::uint16_t PortAddress = Lpt1Address;
std::uint8_t DelayTime = 0;
std::array<std::uint8_t, 16> LevelTable{};
std::uint8_t SelectLatch = 0;

namespace {

constexpr std::uint8_t kReadStrobe = 0x04;   // data bit 2, active low
constexpr std::uint8_t kWriteStrobe = 0x08;  // data bit 3, active low
constexpr std::uint8_t kStrobesIdle = kReadStrobe | kWriteStrobe;
// All four control lines released (high), so the board can drive them.
constexpr std::uint8_t kControlReleased = 0x04;

PortIo* g_port = nullptr;

std::uint16_t Data() {
    return PortAddress;
}
std::uint16_t Status() {
    return static_cast<std::uint16_t>(PortAddress + 1);
}
std::uint16_t Control() {
    return static_cast<std::uint16_t>(PortAddress + 2);
}

CycleGate g_gate = nullptr;

void WriteCycle(unsigned value) {
    PortIo& port = CurrentPortIo();
    port.out(Data(), SelectLatch);
    port.out(Data(), static_cast<std::uint8_t>((value & 0xF0) | SelectLatch));
    port.out(Control(), LevelTable[value & 0x0F]);
    port.out(Data(), port.in(Data()) & static_cast<std::uint8_t>(~kWriteStrobe));
    port.sleep(DelayTime);
    // The PPI latches the byte on this rising edge of the write strobe.
    port.out(Data(), port.in(Data()) | kWriteStrobe);
    port.sleep(DelayTime);
}

}  // namespace

void SetCycleGate(CycleGate gate) {
    g_gate = gate;
}

void SetPortIo(PortIo* port) {
    g_port = port;
}

PortIo& CurrentPortIo() {
    static NullPort unattached;
    return g_port ? *g_port : unattached;
}

void BuildLevelTable() {
    for (unsigned k = 0; k < LevelTable.size(); ++k) LevelTable[k] = static_cast<std::uint8_t>(k ^ 0x0B);
}

void WriteControl(unsigned value) {
    if (g_gate) g_gate();
    SelectLatch = 0x0F;
    WriteCycle(value);
}

void WritePort(unsigned value, unsigned reg) {
    if (g_gate) g_gate();
    SelectLatch = static_cast<std::uint8_t>(reg | kStrobesIdle);
    WriteCycle(value);
}

void ReadPort(unsigned reg, std::uint8_t& result) {
    if (g_gate) g_gate();
    PortIo& port = CurrentPortIo();
    SelectLatch = static_cast<std::uint8_t>(reg | kStrobesIdle);
    port.out(Data(), SelectLatch);
    port.out(Data(), port.in(Data()) & 0x0B);
    port.out(Control(), kControlReleased);
    const std::uint8_t low = port.in(Control()) & 0x0F;
    const std::uint8_t high = port.in(Status()) & 0xF0;
    port.out(Data(), SelectLatch);
    result = static_cast<std::uint8_t>(LevelTable[low] | high);
}

}  // namespace boardlink
