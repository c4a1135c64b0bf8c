// The relay on PA4, energised while the line is high.

#include "board/model/modules/types.h"
#include "board/model/modules/words.h"

namespace board {

namespace {

using P = Ppi8255::Port;

// Tracks a single line of port A as the relay's state.
class Relay : public Copyable<Relay> {
public:
    void reset() override { energised_ = false; }
    // The relay follows the current level of its line, with no delay.
    void outputsChanged(const PpiLines& l, Time) override { energised_ = l.high(P::A, wiring::kRelay); }
    void fill(Snapshot& s, Time) const override { s.relay = energised_; }
    std::string meaning(const LineChange& c) const override {
        if (!c.touched(P::A)) return {};
        // The words come from the stored state, already set from the line, rather than from
        // c.after.
        return energised_ ? "relay energised" : "relay released";
    }

private:
    bool energised_ = false;
};

std::string RelayWiring() {
    using namespace wiring;
    // Names the relay's line and says it is energised while that line reads 1.
    return Line(kPortA, kRelay) + ": energised while 1";
}

void RelayState(const Snapshot& s, std::string& out) {
    out += std::string("relay ") + (s.relay ? "1" : "0") + '\n';
}

}  // namespace

const ModuleType kRelayType{ModuleKind::Relay,
                            [](WarningLog&) -> std::unique_ptr<Module> { return std::make_unique<Relay>(); },
                            RelayWiring, RelayState};

}  // namespace board
