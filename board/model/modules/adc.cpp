// The ADC0832 on port C, its two inputs from the board's knobs.

#include <algorithm>

#include "board/model/modules/types.h"
#include "board/model/modules/words.h"
#include "common/chips/adc0832.h"
#include "common/chips/supply.h"

namespace board {

namespace {

using P = Ppi8255::Port;

class Adc : public Copyable<Adc, AdcModule> {
public:
    void reset() override { chip_.reset(); }
    void powerUp(Time) override {
        const double ch0 = chip_.input(0), ch1 = chip_.input(1);
        chip_.reset();
        chip_.setInput(0, ch0);
        chip_.setInput(1, ch1);
    }
    void setKnob(int channel, double volts) override {
        chip_.setInput(channel, std::clamp(volts, 0.0, kSupplyVolts));
    }
    void outputsChanged(const PpiLines& l, Time) override {
        using namespace wiring;
        chip_.setDi(l.high(P::C, kAdcDi));
        chip_.setCs(!l.low(P::C, kAdcCs));  // an undriven /CS is pulled high
        chip_.setClk(l.high(P::C, kAdcClk));
    }
    PinLevels inputs(const PpiLines&) const override {
        PinLevels levels = kUndriven;
        if (!chip_.dout()) levels[P::C] &= static_cast<std::uint8_t>(~(1u << wiring::kAdcDo));
        return levels;
    }
    void fill(Snapshot& s, Time) const override { s.knobs = {chip_.input(0), chip_.input(1)}; }
    std::string meaning(const LineChange& c) const override {
        using namespace wiring;
        // The chip follows the lines: /CS driven low selects it, a rising CLK while selected is a clock.
        const bool selected = c.after.low(P::C, kAdcCs);
        if (selected != c.before.low(P::C, kAdcCs)) return selected ? "ADC selected" : "ADC deselected";
        const bool rose = c.after.high(P::C, kAdcClk) && !c.before.high(P::C, kAdcClk);
        if (!selected || !rose) return {};
        const int di = c.after.high(P::C, kAdcDi);
        // Leading zeros before the start bit are clocks the chip ignores.
        if (chip_.clock() == 0) return Format("ADC clock: no start bit yet, DI = %d", di);
        return Clock(chip_.clock()) + Format(", DI = %d", di);
    }
    std::string readMeaning(const PpiLines&, std::uint8_t c) const override {
        return Format("ADC DO = %d", c >> wiring::kAdcDo & 1);
    }

private:
    // A clock of the conversation by what the chip takes or gives on it.
    static std::string Clock(int n) {
        static constexpr const char* kFirst[] = {"start bit", "SGL/DIF", "ODD/SIGN", "multiplexer settles"};
        if (n >= 1 && n <= 4) return Format("ADC clock %d of 12: %s", n, kFirst[n - 1]);
        if (n <= 12) return Format("ADC clock %d of 12: D%d out", n, 12 - n);
        if (n <= 19) return Format("ADC clock %d: D%d out again, LSB first", n, n - 12);
        return Format("ADC clock %d: after the conversion", n);
    }

    Adc0832 chip_;
};

std::string AdcWiring() {
    using namespace wiring;
    return Line(kPortC, kAdcCs) + " /CS, " + Line(kPortC, kAdcClk) + " CLK, " + Line(kPortC, kAdcDi) +
           " DI, " + Line(kPortC, kAdcDo) + " DO";
}

void AdcState(const Snapshot& s, std::string& out) {
    out += "knobs " + FixedText(s.knobs[0], 3) + ' ' + FixedText(s.knobs[1], 3) + '\n';
}

}  // namespace

const ModuleType kAdcType{ModuleKind::Adc,
                          [](WarningLog&) -> std::unique_ptr<Module> { return std::make_unique<Adc>(); },
                          AdcWiring, AdcState};

}  // namespace board
