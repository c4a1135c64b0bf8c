// The 16 x 2 character LCD on port A, its controller on the 4-bit interface.

#include "board/model/modules/types.h"
#include "board/model/modules/words.h"
#include "common/chips/hd44780.h"
#include "common/text/escaped.h"

namespace board {

namespace {

using P = Ppi8255::Port;

// Turns port A writes into the HD44780 controller's RS, E and data inputs; the controller object
// holds all display state, and this class only forwards lines, reads state for snapshots and words
// transfers.
class Lcd : public Copyable<Lcd> {
public:
    // The chip reports warnings through a callback that holds log by reference, so log must
    // outlive this module.
    explicit Lcd(WarningLog& log) : chip_(Reporter(log)) {}
    // The copied chip would still report to the log captured by this module's reporter, so
    // setReport points the copy's warnings at log instead.
    std::unique_ptr<Module> clone(WarningLog& log) const override {
        auto copy = std::make_unique<Lcd>(*this);
        copy->chip_.setReport(Reporter(log));
        return copy;
    }
    void reset() override { chip_.reset(); }
    // Power-up does the same as reset; the time is not used.
    void powerUp(Time) override { chip_.reset(); }
    void outputsChanged(const PpiLines& l, Time t) override {
        const bool e = l.high(P::A, wiring::kLcdE);
        // The controller takes data and RS on E's falling edge, before a change in the same write.
        if (!e) chip_.setE(false, t);
        // RS and data are set between the two E checks, so a falling edge latches the previous RS
        // and data and a rising edge finds this write's values already in place.
        chip_.setRs(l.high(P::A, wiring::kLcdRs));
        // Only the data lines of the 4-bit interface are passed on; the other port A bits are
        // masked off.
        chip_.setData(l.value(P::A) & wiring::kLcdDataLines);
        // Raising E last means the controller sees this write's RS and data already set when E
        // goes high.
        if (e) chip_.setE(true, t);
    }
    void fill(Snapshot& s, Time now) const override {
        s.lcd.lines = {chip_.lineCodes(0), chip_.lineCodes(1)};
        s.lcd.displayOn = chip_.displayOn();
        s.lcd.cursorOn = chip_.cursorOn();
        s.lcd.blinkOn = chip_.blinkOn();
        // The blink phase comes from the time alone through a static call, not from the chip's
        // state.
        s.lcd.blinkPhase = Hd44780::blinkPhaseOn(now);
        s.lcd.cursorLine = chip_.cursorLine();
        s.lcd.cursorColumn = chip_.cursorColumn();
    }
    std::string meaning(const LineChange& c) const override {
        using namespace wiring;
        const bool rs = c.after.high(P::A, kLcdRs);
        // D7..D4 sit in the upper four bits of port A, so shifting by 4 gives them as one hex
        // digit.
        const unsigned nibble = (c.after.value(P::A) & kLcdDataLines) >> 4;
        // The controller takes a transfer on E's falling edge (outputsChanged).
        if (c.before.high(P::A, kLcdE) && !c.after.high(P::A, kLcdE)) {
            // The words come from the controller's record of its last transfer, not from this
            // change's lines.
            const Hd44780::Transfer& t = chip_.lastTransfer();
            // In 4-bit mode the first nibble of a byte is not a whole transfer, so only its value
            // and RS are shown.
            if (!t.whole) return Format("LCD %s, high nibble 0x%x", t.rs ? "data" : "command", t.value);
            if (!t.rs) return Command(t.value);
            // Printable ASCII 0x20..0x7E is quoted, anything else is shown in hex: 0x41 gives "LCD
            // data 'A'", 0x7F gives "LCD data 0x7f".
            return t.value >= 0x20 && t.value < 0x7F ? Format("LCD data '%c'", t.value)
                                                     : Format("LCD data 0x%02x", t.value);
        }
        const bool e = c.after.high(P::A, kLcdE);
        // On E's rising edge the words show the RS and nibble being presented.
        if (e && !c.before.high(P::A, kLcdE)) return Format("LCD E high, RS = %d, D7..D4 = %x", rs, nibble);
        // A change that leaves port A alone means nothing to the LCD.
        if (!c.touched(P::A)) return {};
        return Format("LCD RS = %d, D7..D4 = %x, E low", rs, nibble);
    }

private:
    // The lambda captures log by reference and forwards each warning with its time.
    static Hd44780::Report Reporter(WarningLog& log) {
        return [&log](Time t, const std::string& text) { log.add(t, text); };
    }

    // An instruction in words: "LCD function set: 4-bit, 2 lines".
    static std::string Command(std::uint8_t c) {
        if (c & 0x80)
            return Format("LCD cursor to line %d, address 0x%02x", (c & 0x7F) < 0x40 ? 1 : 2, c & 0x7F);
        if (c & 0x40) return Format("LCD character RAM address 0x%02x", c & 0x3F);
        if (c & 0x20)
            return Format("LCD function set: %s, %s", (c & 0x10) ? "8-bit" : "4-bit",
                          (c & 0x08) ? "2 lines" : "1 line");
        if (c & 0x10)
            return Format("LCD %s %s", (c & 0x08) ? "display shift" : "cursor move",
                          (c & 0x04) ? "right" : "left");
        if (c & 0x08)
            return Format("LCD display %s, cursor %s, blink %s", (c & 4) ? "on" : "off",
                          (c & 2) ? "on" : "off", (c & 1) ? "on" : "off");
        if (c & 0x04)
            return Format("LCD entry mode: %s%s", (c & 2) ? "increment" : "decrement",
                          (c & 1) ? ", shift" : "");
        if (c & 0x02) return "LCD cursor home";
        if (c & 0x01) return "LCD clear";
        // Zero has none of the tested instruction bits set.
        return "LCD command 0x00";
    }

    Hd44780 chip_;
};

// Joins the RS, E and data line names into one wiring line.
std::string LcdWiring() {
    using namespace wiring;
    return Line(kPortA, kLcdRs) + " RS, " + Line(kPortA, kLcdE) + " E, " + Lines(kPortA, kLcdDataLines) +
           " D4..D7";
}

// Writes one line of display flags and cursor position, then one quoted line for each of the two
// rows, numbered 1 and 2.
void LcdState(const Snapshot& s, std::string& out) {
    out += std::string("lcd display=") + (s.lcd.displayOn ? "1" : "0") +
           " cursor=" + (s.lcd.cursorOn ? "1" : "0") + " blink=" + (s.lcd.blinkOn ? "1" : "0") +
           " at=" + std::to_string(s.lcd.cursorLine) + ',' + std::to_string(s.lcd.cursorColumn) + '\n';
    // Character codes as text, quoted: the quote and the backslash escaped too.
    for (int line = 0; line < 2; ++line)
        out += "lcd " + std::to_string(line + 1) + " \"" + common::text::Escaped(s.lcd.lines[line], "\\\"") +
               "\"\n";
}

}  // namespace

const ModuleType kLcdType{
    ModuleKind::Lcd, [](WarningLog& log) -> std::unique_ptr<Module> { return std::make_unique<Lcd>(log); },
    LcdWiring, LcdState};

}  // namespace board
