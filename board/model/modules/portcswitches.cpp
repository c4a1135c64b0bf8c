// The DIP switches and the DC inputs: four lines of port C each, read 1 while set.

#include "board/model/modules/types.h"
#include "board/model/modules/words.h"

namespace board {

namespace {

using P = Ppi8255::Port;

// DIP switches and DC inputs: both read 1 on PC4..PC7 while set.
class PortCSwitches : public Copyable<PortCSwitches, SwitchBank> {
public:
    // One class serves both module kinds; dip picks the snapshot field and the words.
    explicit PortCSwitches(bool dip) : dip_(dip) {}
    // Clears all four switches.
    void reset() override { on_ = {}; }
    // Switches only feed reads, so output changes need no response.
    void outputsChanged(const PpiLines&, Time) override {}
    PinLevels inputs(const PpiLines&) const override {
        // Every port except C stays undriven.
        PinLevels levels = kUndriven;
        // PC0..PC3 always read 1; each set switch k adds its bit from kFirstSwitchBit up. If that
        // constant is 4, as PC4..PC7 says, switches 1 and 3 on give 0x0F | 0x10 | 0x40 = 0x5F.
        std::uint8_t c = 0x0F;
        for (int k = 0; k < 4; ++k)
            if (on_[k]) c |= static_cast<std::uint8_t>(1u << (wiring::kFirstSwitchBit + k));
        levels[P::C] = c;
        return levels;
    }
    // dip_ decides whether the four states go to the DIP switches or the DC inputs.
    void fill(Snapshot& s, Time) const override { (dip_ ? s.dipSwitches : s.dcInputs) = on_; }
    // Words the byte actually read from port C, not the stored switch states.
    std::string readMeaning(const PpiLines&, std::uint8_t c) const override {
        const int first = wiring::kFirstSwitchBit;
        return Format("%s 1..4 = %d %d %d %d", dip_ ? "DIP" : "DC in", c >> first & 1, c >> (first + 1) & 1,
                      c >> (first + 2) & 1, c >> (first + 3) & 1);
    }

private:
    bool dip_;
};

std::string DipSwitchesWiring() {
    using namespace wiring;
    return Lines(kPortC, kFirstSwitchBit, 4) + ": switch 1..4, ON reads 1";
}

void DipSwitchesState(const Snapshot& s, std::string& out) {
    out += "dip" + Bits(s.dipSwitches) + '\n';
}

std::string DcInputsWiring() {
    using namespace wiring;
    return Lines(kPortC, kFirstSwitchBit, 4) + ": input 1..4, a voltage reads 1";
}

void DcInputsState(const Snapshot& s, std::string& out) {
    out += "dcin" + Bits(s.dcInputs) + '\n';
}

}  // namespace

const ModuleType kDipSwitchesType{
    ModuleKind::DipSwitches,
    [](WarningLog&) -> std::unique_ptr<Module> { return std::make_unique<PortCSwitches>(true); },
    DipSwitchesWiring, DipSwitchesState};

const ModuleType kDcInputsType{
    ModuleKind::DcInputs,
    [](WarningLog&) -> std::unique_ptr<Module> { return std::make_unique<PortCSwitches>(false); },
    DcInputsWiring, DcInputsState};

}  // namespace board
