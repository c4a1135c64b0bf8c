// The D/A converter on port A: its output follows the code.

#include "board/model/modules/types.h"
#include "board/model/modules/words.h"
#include "common/chips/supply.h"

namespace board {

namespace {

using P = Ppi8255::Port;

// The code is port A's byte with undriven bits at 0. A full volt range is spread over 255 steps,
// so code 128 gives 128/255, about half the supply.
class Dac : public Copyable<Dac> {
public:
    void reset() override { code_ = 0; }
    void outputsChanged(const PpiLines& l, Time) override { code_ = l.value(P::A); }
    void fill(Snapshot& s, Time) const override {
        s.dacCode = code_;
        s.dacVolts = kSupplyVolts * code_ / 255.0;
    }
    // Silent unless the write went to port A or changed its levels. A port C bit set/reset word
    // that leaves PA alone says nothing.
    std::string meaning(const LineChange& c) const override {
        if (!c.touched(P::A)) return {};
        return Format("DAC code %u", code_);
    }

private:
    std::uint8_t code_ = 0;  // input code of the converter
};

// Tells the wiring: all eight port A lines and how the output follows the code.
std::string DacWiring() {
    using namespace wiring;
    return Lines(kPortA, 0, 8) + ": output " + Format("%.2f", kSupplyVolts) + " V x code / 255";
}

void DacState(const Snapshot& s, std::string& out) {
    out += "dac " + std::to_string(s.dacCode) + ' ' + FixedText(s.dacVolts, 3) + '\n';
}

}  // namespace

// Registers the converter with its factory and its wiring and state text.
const ModuleType kDacType{ModuleKind::Dac,
                          [](WarningLog&) -> std::unique_ptr<Module> { return std::make_unique<Dac>(); },
                          DacWiring, DacState};

}  // namespace board
