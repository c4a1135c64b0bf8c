// The AC switches: four solid-state relays on PA0..PA3, each on while its line is low.

#include "board/model/modules/types.h"
#include "board/model/modules/words.h"

namespace board {

namespace {

using P = Ppi8255::Port;

// Holds the on state of each solid-state relay from the low-active lines of port A.
class SsrSwitches : public Copyable<SsrSwitches> {
public:
    void reset() override { on_ = {}; }
    void outputsChanged(const PpiLines& l, Time) override {
        // A line reading 0 turns its relay on; only the first kSsrCount lines are read.
        for (int k = 0; k < wiring::kSsrCount; ++k) on_[k] = l.low(P::A, k);
    }
    void fill(Snapshot& s, Time) const override { s.switches = on_; }
    std::string meaning(const LineChange& c) const override {
        if (!c.touched(P::A)) return {};
        unsigned on = 0;
        // Packs the states into a mask with bit k for L(k+1); BitList numbers from 1, so {on, off,
        // on, off} gives mask 0x5 and "L1, L3 on".
        for (int k = 0; k < wiring::kSsrCount; ++k) on |= static_cast<unsigned>(on_[k]) << k;
        return on ? BitList(on, wiring::kSsrCount, "L", 1) + " on" : "L1..L4 off";
    }

private:
    // on_[0] is L1, through on_[3] for L4.
    std::array<bool, 4> on_{};  // L1..L4
};

std::string SsrSwitchesWiring() {
    using namespace wiring;
    return Lines(kPortA, 0, kSsrCount) + ": L1..L" + std::to_string(kSsrCount) + " on while the bit is 0";
}

void SsrSwitchesState(const Snapshot& s, std::string& out) {
    // Prints the four switch states as " 1"/" 0" after "ssr".
    out += "ssr" + Bits(s.switches) + '\n';
}

}  // namespace

const ModuleType kSsrSwitchesType{
    ModuleKind::SsrSwitches,
    [](WarningLog&) -> std::unique_ptr<Module> { return std::make_unique<SsrSwitches>(); }, SsrSwitchesWiring,
    SsrSwitchesState};

}  // namespace board
