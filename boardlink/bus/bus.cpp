#include "boardlink/bus/bus.h"

#include <algorithm>
#include <vector>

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
std::optional<std::uint8_t> g_programModeWord;
// The ports that have had a mode word since the program's was set, with the board they reached.
struct ModeWordGiven {
    std::uint16_t base;
    std::uint32_t board;  // PortIo::boardGeneration at the time
};
std::vector<ModeWordGiven> g_modeWordSent;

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

std::vector<ModeWordGiven>::iterator SentHere() {
    return std::find_if(g_modeWordSent.begin(), g_modeWordSent.end(),
                        [](const ModeWordGiven& s) { return s.base == PortAddress; });
}

// Whether the board now at the port has had a mode word from the program. Without one of its own
// the program has nothing to add, and the backend is not asked.
bool ModeWordSent() {
    if (!g_programModeWord) return true;
    const auto it = SentHere();
    return it != g_modeWordSent.end() && it->board == CurrentPortIo().boardGeneration(PortAddress);
}

void NoteModeWordSent() {
    if (!g_programModeWord) return;
    const std::uint32_t board = CurrentPortIo().boardGeneration(PortAddress);
    if (const auto it = SentHere(); it != g_modeWordSent.end())
        it->board = board;
    else
        g_modeWordSent.push_back({PortAddress, board});
}

// Gives the port the program's mode word before the cycle that is about to start: once per port,
// and again for a board come anew at the other end of the cable, which starts at power-on.
void SendModeWordIfFirst() {
    if (ModeWordSent()) return;
    NoteModeWordSent();
    SelectLatch = 0x0F;
    WriteCycle(*g_programModeWord);
}

}  // namespace

void SetCycleGate(CycleGate gate) {
    g_gate = gate;
}

void SetProgramModeWord(std::optional<std::uint8_t> modeWord) {
    g_programModeWord = modeWord;
    g_modeWordSent.clear();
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
    // A mode word of the program's own stands for the one it starts with; a bit set/reset word
    // needs the port set up first like any other cycle.
    if (value & 0x80)
        NoteModeWordSent();
    else
        SendModeWordIfFirst();
    SelectLatch = 0x0F;
    WriteCycle(value);
}

void WritePort(unsigned value, unsigned reg) {
    if (g_gate) g_gate();
    if (reg == ControlRegister && (value & 0x80))
        NoteModeWordSent();
    else
        SendModeWordIfFirst();
    SelectLatch = static_cast<std::uint8_t>(reg | kStrobesIdle);
    WriteCycle(value);
}

void ReadPort(unsigned reg, std::uint8_t& result) {
    if (g_gate) g_gate();
    SendModeWordIfFirst();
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
