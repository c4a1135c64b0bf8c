// The four-digit seven-segment display, scanned: port A the segments, port B the digit.

#include "board/model/modules/types.h"
#include "board/model/modules/words.h"
#include "board/model/persistence.h"

namespace board {

namespace {

using P = Ppi8255::Port;

// Each port write lights at most one digit; the persistence model turns the fast scan into the
// steady lamps a viewer sees.
class SevenSegment : public Copyable<SevenSegment> {
public:
    void reset() override { lamps_.reset(); }
    void powerUp(Time) override { lamps_.reset(); }
    void outputsChanged(const PpiLines& l, Time t) override {
        // Starts dark, so a write that selects no digit still records dark time.
        Persistence<wiring::kDigits>::Frame lit{};
        // Digit select decodes the whole of port B: values other than 0..3 select no digit.
        const bool selecting = l.driven[P::B] == 0xFF;
        const unsigned digit = l.latch[P::B];
        // Only digits 0..kDigits-1 light; a latch of 2 gives digit 2 the port A pattern, while a
        // latch of 5 leaves every digit dark.
        if (selecting && digit < wiring::kDigits) lit[digit] = l.value(P::A);
        // Even an all-dark frame is passed on, so the on-time fractions count the dark time too.
        lamps_.set(lit, t);
    }
    void fill(Snapshot& s, Time now) const override {
        const auto lamps = lamps_.lamps(now);
        for (int d = 0; d < wiring::kDigits; ++d)
            for (int k = 0; k < 8; ++k) s.segments[d][k] = lamps[d][k];
    }
    std::string meaning(const LineChange& c) const override {
        // A port B write names the digit, or none when the value is kDigits or more.
        if (c.address == P::B)
            return c.value < wiring::kDigits ? Format("digit %u selected", c.value) : "no digit selected";
        if (!c.touched(P::A)) return {};
        const std::uint8_t pattern = c.after.value(P::A);
        if (!pattern) return "segments off";
        static constexpr const char* kLabels[] = {"a", "b", "c", "d", "e", "f", "g", "dp"};
        std::string out;
        // Bit k of port A names segment k, with bit 7 as dp: a pattern of 0x06 gives "segments b,
        // c".
        for (int k = 0; k < 8; ++k)
            if (pattern >> k & 1) out += (out.empty() ? "" : ", ") + std::string(kLabels[k]);
        return "segments " + out;
    }

private:
    Persistence<wiring::kDigits> lamps_;  // row = digit, bit = segment
};

std::string SevenSegmentWiring() {
    using namespace wiring;
    return Lines(kPortA, 0, 7) + ": segments a..g, " + Line(kPortA, 7) + ": dp; " + Port(kPortB) +
           ": digit 0.." + std::to_string(kDigits - 1);
}

// Writes two lines: the lit segments of each digit as a hex byte, then the on-time fractions of
// each digit.
void SevenSegmentState(const Snapshot& s, std::string& out) {
    // Lit as a person reads the scanned displays; the on-time fractions say how bright.
    out += "segments";
    for (const auto& digit : s.segments) {
        unsigned lit = 0;
        for (int k = 0; k < 8; ++k)
            if (digit[k].lit) lit |= 1u << k;
        out += ' ' + HexText(lit, 2);
    }
    out += "\nsegments-on";
    for (const auto& digit : s.segments) out += ' ' + OnFractions(digit);
    out += '\n';
}

}  // namespace

const ModuleType kSevenSegmentType{
    ModuleKind::SevenSegment,
    [](WarningLog&) -> std::unique_ptr<Module> { return std::make_unique<SevenSegment>(); },
    SevenSegmentWiring, SevenSegmentState};

}  // namespace board
