// The 7 x 16 dot matrix: two shift registers for the columns, a counter for the rows, all on port A.

#include "board/model/modules/types.h"
#include "board/model/modules/words.h"
#include "board/model/persistence.h"
#include "common/chips/rowcounter4017.h"
#include "common/chips/shiftregister595.h"

namespace board {

namespace {

using P = Ppi8255::Port;

class DotMatrix : public Copyable<DotMatrix> {
public:
    void reset() override { powerUp(Time{}); }
    void powerUp(Time) override {
        first_.reset();
        second_.reset();
        rows_.reset();
        lamps_.reset();
    }
    void outputsChanged(const PpiLines& l, Time t) override {
        using namespace wiring;
        const bool oe = l.driven[P::A] >> kMatrixOe & 1 ? l.high(P::A, kMatrixOe) : true;
        first_.setSer(l.high(P::A, kMatrixData));
        first_.setOe(oe);
        second_.setOe(oe);
        rows_.setReset(l.high(P::A, kMatrixRowReset));
        // Latch before shift: a latch edge together with a shift edge takes the old contents.
        first_.setRclk(l.high(P::A, kMatrixLatch));
        second_.setRclk(l.high(P::A, kMatrixLatch));
        // The second register takes the first one's last stage on the same edge.
        second_.setSer(first_.serialOut());
        second_.setSrclk(l.high(P::A, kMatrixShift));
        first_.setSrclk(l.high(P::A, kMatrixShift));
        rows_.setClock(l.high(P::A, kMatrixRowClock));

        Persistence<kRows>::Frame lit{};
        const int row = rows_.output() - kFirstRowOutput;
        // O0..O7 come from the far register (the first byte in), O8..O15 from the near one.
        if (row >= 0 && row < kRows)
            lit[row] = static_cast<std::uint16_t>(first_.outputs() << 8 | second_.outputs());
        lamps_.set(lit, t);
    }
    void fill(Snapshot& s, Time now) const override { s.dots = lamps_.lamps(now); }
    std::string meaning(const LineChange& c) const override {
        using namespace wiring;
        const std::uint8_t pa = c.after.value(P::A);
        const std::uint8_t rose = pa & ~c.before.value(P::A);
        std::string what;
        const auto add = [&what](const std::string& s) { what += (what.empty() ? "" : ", ") + s; };
        if (pa >> kMatrixRowReset & 1) {
            add("row reset");
        } else if (rose >> kMatrixRowClock & 1) {
            const int row = rows_.output() - kFirstRowOutput;
            add(row >= 0 && row < kRows ? Format("row clock: row %d", row) : "row clock: no row");
        }
        if (rose >> kMatrixShift & 1) add(Format("shift in %d", pa >> kMatrixData & 1));
        if (rose >> kMatrixLatch & 1) add("latch the columns");
        // The columns light while /enable is driven low; undriven it is pulled up.
        const auto enabled = [](const PpiLines& l) { return l.low(P::A, kMatrixOe); };
        if (enabled(c.after) != enabled(c.before)) add(enabled(c.after) ? "columns on" : "columns off");
        return what;
    }

private:
    ShiftRegister595 first_;   // takes the serial data
    ShiftRegister595 second_;  // fed from the first's Q7'
    RowCounter4017 rows_;
    Persistence<wiring::kRows> lamps_;  // row = matrix row, bit = column
};

std::string DotMatrixWiring() {
    using namespace wiring;
    return Line(kPortA, kMatrixData) + " data, " + Line(kPortA, kMatrixShift) + " shift clock, " +
           Line(kPortA, kMatrixLatch) + " latch, " + Line(kPortA, kMatrixOe) + " /enable, " +
           Line(kPortA, kMatrixRowReset) + " row reset, " + Line(kPortA, kMatrixRowClock) + " row clock";
}

void DotMatrixState(const Snapshot& s, std::string& out) {
    using namespace wiring;
    for (int row = 0; row < kRows; ++row) {
        out += "dots " + std::to_string(row) + ' ';
        for (const Lamp& dot : s.dots[row]) out += dot.lit ? '#' : '.';
        out += '\n';
    }
    for (int row = 0; row < kRows; ++row)
        out += "dots-on " + std::to_string(row) + ' ' + OnFractions(s.dots[row]) + '\n';
}

}  // namespace

const ModuleType kDotMatrixType{
    ModuleKind::DotMatrix,
    [](WarningLog&) -> std::unique_ptr<Module> { return std::make_unique<DotMatrix>(); }, DotMatrixWiring,
    DotMatrixState};

}  // namespace board
