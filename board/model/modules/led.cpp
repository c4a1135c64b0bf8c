// The LED bank: eight LEDs on port A, LED k lit while bit k is 1.

#include "board/model/modules/types.h"
#include "board/model/modules/words.h"

namespace board {

namespace {

using P = Ppi8255::Port;

class LedBank : public Copyable<LedBank> {
public:
    void reset() override { lit_ = 0; }
    void outputsChanged(const PpiLines& l, Time) override { lit_ = l.value(P::A); }
    void fill(Snapshot& s, Time) const override { s.leds = lit_; }
    std::string meaning(const LineChange& c) const override {
        if (!c.touched(P::A)) return {};
        return lit_ ? BitList(lit_, 8, "LED") + " on" : "all LEDs off";
    }

private:
    std::uint8_t lit_ = 0;  // bit k: LED k
};

std::string LedWiring() {
    using namespace wiring;
    return Lines(kPortA, 0, 8) + ": LED k lit while bit k is 1";
}

void LedState(const Snapshot& s, std::string& out) {
    out += "leds " + HexText(s.leds, 2) + '\n';
}

}  // namespace

const ModuleType kLedType{ModuleKind::Led,
                          [](WarningLog&) -> std::unique_ptr<Module> { return std::make_unique<LedBank>(); },
                          LedWiring, LedState};

}  // namespace board
