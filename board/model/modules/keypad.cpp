// The 3 x 4 keypad on port C: columns driven low by the PC, rows pulled up, a key joins the two.

#include "board/model/modules/types.h"
#include "board/model/modules/words.h"

namespace board {

namespace {

using P = Ppi8255::Port;

// Key states live in down_ and are set through press. outputsChanged keeps nothing, because inputs
// works out the row levels from the current lines each time.
class Keypad : public Copyable<Keypad, KeypadModule> {
public:
    void reset() override { down_ = {}; }
    void outputsChanged(const PpiLines&, Time) override {}
    // A held key pulls its row bit low only while its column line is driven low. An undriven or
    // high column leaves the row at the pull-up's 1. With the key at row 1, column 2 held and
    // column bit kFirstColumnBit + 2 low, bit kFirstRowBit + 1 of port C reads 0.
    PinLevels inputs(const PpiLines& l) const override {
        PinLevels levels = kUndriven;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                if (down_[row * 3 + column] && l.low(P::C, wiring::kFirstColumnBit + column))
                    levels[P::C] &= static_cast<std::uint8_t>(~(1u << (wiring::kFirstRowBit + row)));
        return levels;
    }
    void fill(Snapshot& s, Time) const override { s.keys = down_; }
    std::string meaning(const LineChange& c) const override {
        // Only port C writes and control writes, which set or reset port C bits or change the
        // mode, can change the column lines.
        if (c.address != P::C && c.address != 3) return {};
        const unsigned columns = Columns(c.after);
        return columns ? "column " + BitList(columns, 3, "", 1) + " selected" : "no column selected";
    }
    std::string readMeaning(const PpiLines& l, std::uint8_t c) const override {
        // Rows read low are the inverted row bits of port C. With all four high, rows is 0.
        const unsigned rows = ~c >> wiring::kFirstRowBit & 0x0F;
        if (!rows) return "no key down";
        const unsigned columns = Columns(l);
        std::string keys;
        // Every held-looking key at a low row and a low column is named. With several columns low,
        // each candidate key is listed, since the read cannot tell them apart.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                if ((rows >> row & 1) && (columns >> column & 1))
                    keys += (keys.empty() ? "" : ", ") + std::string(1, kKeypadLayout[row * 3 + column]);
        return "rows " + BitList(rows, 4, "", 1) + " low" + (keys.empty() ? "" : ", key " + keys);
    }

private:
    // The columns driven low, bit k for column k + 1.
    static unsigned Columns(const PpiLines& l) {
        // Builds one bit per column that is driven low. An undriven column never counts as low.
        unsigned columns = 0;
        for (int k = 0; k < 3; ++k)
            columns |= static_cast<unsigned>(l.low(P::C, wiring::kFirstColumnBit + k)) << k;
        return columns;
    }
};

std::string KeypadWiring() {
    using namespace wiring;
    return Lines(kPortC, kFirstColumnBit, 3) + ": columns driven low, " + Lines(kPortC, kFirstRowBit, 4) +
           ": rows";
}

// Writes "keys", then each held key's character in layout order, or " -" when none is held.
void KeypadState(const Snapshot& s, std::string& out) {
    out += "keys";
    bool any = false;
    for (std::size_t i = 0; i < s.keys.size(); ++i)
        if (s.keys[i]) {
            out += ' ';
            out += kKeypadLayout[i];
            any = true;
        }
    out += any ? "\n" : " -\n";
}

}  // namespace

// Registers the keypad with its factory and its wiring and state text.
const ModuleType kKeypadType{
    ModuleKind::Keypad, [](WarningLog&) -> std::unique_ptr<Module> { return std::make_unique<Keypad>(); },
    KeypadWiring, KeypadState};

}  // namespace board
