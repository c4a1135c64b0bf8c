#include "board/model/modules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <optional>
#include <vector>

#include "common/chips/supply.h"

namespace board {

namespace {

using P = Ppi8255::Port;

constexpr Time kMotorTimeConstant = 200ms;
constexpr Time kIdleAfter = 1s;       // rates and pitches read 0 after this long without an edge
constexpr Time kRateWindow = 1s;      // the stepper's rate is the average over this
constexpr Time kPitchWindow = 500ms;  // the speaker's pitch is the median period over this

std::string Format(const char* format, auto... args) {
    char text[128];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// "LED0, LED3": a name per set bit of mask, numbered from base.
std::string BitList(unsigned mask, int count, const char* prefix, int base = 0) {
    std::string out;
    for (int k = 0; k < count; ++k)
        if (mask >> k & 1) out += (out.empty() ? "" : ", ") + Format("%s%d", prefix, k + base);
    return out;
}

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

class SsrSwitches : public Copyable<SsrSwitches> {
public:
    void reset() override { on_ = {}; }
    void outputsChanged(const PpiLines& l, Time) override {
        for (int k = 0; k < wiring::kSsrCount; ++k) on_[k] = l.low(P::A, k);
    }
    void fill(Snapshot& s, Time) const override { s.switches = on_; }
    std::string meaning(const LineChange& c) const override {
        if (!c.touched(P::A)) return {};
        unsigned on = 0;
        for (int k = 0; k < wiring::kSsrCount; ++k) on |= static_cast<unsigned>(on_[k]) << k;
        return on ? BitList(on, wiring::kSsrCount, "L", 1) + " on" : "L1..L4 off";
    }

private:
    std::array<bool, 4> on_{};  // L1..L4
};

class Relay : public Copyable<Relay> {
public:
    void reset() override { energised_ = false; }
    void outputsChanged(const PpiLines& l, Time) override { energised_ = l.high(P::A, wiring::kRelay); }
    void fill(Snapshot& s, Time) const override { s.relay = energised_; }
    std::string meaning(const LineChange& c) const override {
        if (!c.touched(P::A)) return {};
        return energised_ ? "relay energised" : "relay released";
    }

private:
    bool energised_ = false;
};

class Dac : public Copyable<Dac> {
public:
    void reset() override { code_ = 0; }
    void outputsChanged(const PpiLines& l, Time) override { code_ = l.value(P::A); }
    void fill(Snapshot& s, Time) const override {
        s.dacCode = code_;
        s.dacVolts = kSupplyVolts * code_ / 255.0;
    }
    std::string meaning(const LineChange& c) const override {
        if (!c.touched(P::A)) return {};
        return Format("DAC code %u", code_);
    }

private:
    std::uint8_t code_ = 0;  // input code of the converter
};

class SevenSegment : public Copyable<SevenSegment> {
public:
    void reset() override { lamps_.reset(); }
    void powerUp(Time) override { lamps_.reset(); }
    void outputsChanged(const PpiLines& l, Time t) override {
        Persistence<wiring::kDigits>::Frame lit{};
        // Digit select decodes the whole of port B: values other than 0..3 select no digit.
        const bool selecting = l.driven[P::B] == 0xFF;
        const unsigned digit = l.latch[P::B];
        if (selecting && digit < wiring::kDigits) lit[digit] = l.value(P::A);
        lamps_.set(lit, t);
    }
    void fill(Snapshot& s, Time now) const override {
        const auto lamps = lamps_.lamps(now);
        for (int d = 0; d < wiring::kDigits; ++d)
            for (int k = 0; k < 8; ++k) s.segments[d][k] = lamps[d][k];
    }
    std::string meaning(const LineChange& c) const override {
        if (c.address == P::B)
            return c.value < wiring::kDigits ? Format("digit %u selected", c.value) : "no digit selected";
        if (!c.touched(P::A)) return {};
        const std::uint8_t pattern = c.after.value(P::A);
        if (!pattern) return "segments off";
        static constexpr const char* kLabels[] = {"a", "b", "c", "d", "e", "f", "g", "dp"};
        std::string out;
        for (int k = 0; k < 8; ++k)
            if (pattern >> k & 1) out += (out.empty() ? "" : ", ") + std::string(kLabels[k]);
        return "segments " + out;
    }

private:
    Persistence<wiring::kDigits> lamps_;  // row = digit, bit = segment
};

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

class Lcd : public Copyable<Lcd> {
public:
    explicit Lcd(WarningLog& log) : chip_(Reporter(log)) {}
    std::unique_ptr<Module> clone(WarningLog& log) const override {
        auto copy = std::make_unique<Lcd>(*this);
        copy->chip_.setReport(Reporter(log));
        return copy;
    }
    void reset() override { chip_.reset(); }
    void powerUp(Time) override { chip_.reset(); }
    void outputsChanged(const PpiLines& l, Time t) override {
        const bool e = l.high(P::A, wiring::kLcdE);
        // The controller takes data and RS on E's falling edge, before a change in the same write.
        took_ = !e && chip_.e();
        if (!e) chip_.setE(false, t);
        chip_.setRs(l.high(P::A, wiring::kLcdRs));
        chip_.setData(l.value(P::A) & wiring::kLcdDataLines);
        if (e) chip_.setE(true, t);
    }
    void fill(Snapshot& s, Time now) const override {
        s.lcd.lines = {chip_.lineCodes(0), chip_.lineCodes(1)};
        s.lcd.displayOn = chip_.displayOn();
        s.lcd.cursorOn = chip_.cursorOn();
        s.lcd.blinkOn = chip_.blinkOn();
        s.lcd.blinkPhase = Hd44780::blinkPhaseOn(now);
        s.lcd.cursorLine = chip_.cursorLine();
        s.lcd.cursorColumn = chip_.cursorColumn();
    }
    std::string meaning(const LineChange& c) const override {
        using namespace wiring;
        const bool rs = c.after.high(P::A, kLcdRs);
        const unsigned nibble = (c.after.value(P::A) & kLcdDataLines) >> 4;
        if (took_) {
            const Hd44780::Transfer& t = chip_.lastTransfer();
            if (!t.whole) return Format("LCD %s, high nibble 0x%x", t.rs ? "data" : "command", t.value);
            if (!t.rs) return Command(t.value);
            return t.value >= 0x20 && t.value < 0x7F ? Format("LCD data '%c'", t.value)
                                                     : Format("LCD data 0x%02x", t.value);
        }
        const bool e = c.after.high(P::A, kLcdE);
        if (e && !c.before.high(P::A, kLcdE)) return Format("LCD E high, RS = %d, D7..D4 = %x", rs, nibble);
        if (!c.touched(P::A)) return {};
        return Format("LCD RS = %d, D7..D4 = %x, E low", rs, nibble);
    }

private:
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
        return "LCD command 0x00";
    }

    Hd44780 chip_;
    bool took_ = false;  // the last change was a falling edge of E: the chip took a transfer
};

// DIP switches and DC inputs: both read 1 on PC4..PC7 while set.
class PortCSwitches : public Copyable<PortCSwitches, SwitchBank> {
public:
    explicit PortCSwitches(bool dip) : dip_(dip) {}
    void reset() override { on_ = {}; }
    void outputsChanged(const PpiLines&, Time) override {}
    PinLevels inputs(const PpiLines&) const override {
        PinLevels levels = kUndriven;
        std::uint8_t c = 0x0F;
        for (int k = 0; k < 4; ++k)
            if (on_[k]) c |= static_cast<std::uint8_t>(1u << (wiring::kFirstSwitchBit + k));
        levels[P::C] = c;
        return levels;
    }
    void fill(Snapshot& s, Time) const override { (dip_ ? s.dipSwitches : s.dcInputs) = on_; }
    std::string readMeaning(const PpiLines&, std::uint8_t c) const override {
        const int first = wiring::kFirstSwitchBit;
        return Format("%s 1..4 = %d %d %d %d", dip_ ? "DIP" : "DC in", c >> first & 1, c >> (first + 1) & 1,
                      c >> (first + 2) & 1, c >> (first + 3) & 1);
    }

private:
    bool dip_;
};

class Keypad : public Copyable<Keypad, KeypadModule> {
public:
    void reset() override { down_ = {}; }
    void outputsChanged(const PpiLines&, Time) override {}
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
        if (c.address != P::C && c.address != 3) return {};
        const unsigned columns = Columns(c.after);
        return columns ? "column " + BitList(columns, 3, "", 1) + " selected" : "no column selected";
    }
    std::string readMeaning(const PpiLines& l, std::uint8_t c) const override {
        const unsigned rows = ~c >> wiring::kFirstRowBit & 0x0F;
        if (!rows) return "no key down";
        const unsigned columns = Columns(l);
        std::string keys;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                if ((rows >> row & 1) && (columns >> column & 1))
                    keys += (keys.empty() ? "" : ", ") + std::string(1, kKeypadLayout[row * 3 + column]);
        return "rows " + BitList(rows, 4, "", 1) + " low" + (keys.empty() ? "" : ", key " + keys);
    }

private:
    // The columns driven low, bit k for column k + 1.
    static unsigned Columns(const PpiLines& l) {
        unsigned columns = 0;
        for (int k = 0; k < 3; ++k)
            columns |= static_cast<unsigned>(l.low(P::C, wiring::kFirstColumnBit + k)) << k;
        return columns;
    }
};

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
        wasSelected_ = chip_.selected();
        wasClock_ = chip_.clock();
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
        if (chip_.selected() != wasSelected_) return chip_.selected() ? "ADC selected" : "ADC deselected";
        const int di = c.after.high(P::C, kAdcDi);
        // Leading zeros before the start bit are clocks the chip ignores.
        const bool rose = c.after.high(P::C, kAdcClk) && !c.before.high(P::C, kAdcClk);
        if (chip_.selected() && rose && chip_.clock() == 0)
            return Format("ADC clock: no start bit yet, DI = %d", di);
        if (chip_.clock() == wasClock_) return {};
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
    bool wasSelected_ = false;  // before the last change
    int wasClock_ = 0;
};

int Direction(const PpiLines& l) {
    const bool left = l.high(P::A, wiring::kMotorLeft);
    const bool right = l.high(P::A, wiring::kMotorRight);
    return left == right ? 0 : (left ? -1 : 1);
}

std::string DirectionWords(const LineChange& c) {
    if (!c.touched(P::A)) return {};
    static constexpr const char* kWords[] = {"motor left", "motor stop", "motor right"};
    return kWords[Direction(c.after) + 1];
}

class OnOffMotor : public Copyable<OnOffMotor> {
public:
    void reset() override { drive_ = 0; }
    void outputsChanged(const PpiLines& l, Time) override { drive_ = Direction(l); }
    void fill(Snapshot& s, Time) const override { s.motor = {drive_, static_cast<double>(drive_)}; }
    std::string meaning(const LineChange& c) const override { return DirectionWords(c); }

private:
    int drive_ = 0;  // -1 left, 0 stop, +1 right, always at full speed
};

// The speed follows its target with a first-order response.
class SpeedMotor : public Copyable<SpeedMotor> {
public:
    void reset() override {
        drive_ = 0;
        target_ = 0.0;
        from_ = 0.0;
        since_ = Time{};
    }
    void outputsChanged(const PpiLines& l, Time t) override {
        const int drive = Direction(l);
        const double target = drive * (l.value(P::B) / 255.0);
        if (drive == drive_ && target == target_) return;
        from_ = speedAt(t);
        since_ = t;
        drive_ = drive;
        target_ = target;
    }
    void fill(Snapshot& s, Time now) const override { s.motor = {drive_, speedAt(now)}; }
    std::string meaning(const LineChange& c) const override {
        if (c.address == P::B) return Format("speed %u of 255", c.value);
        return DirectionWords(c);
    }

private:
    double speedAt(Time t) const {
        const double elapsed = std::chrono::duration<double>(std::max(Elapsed(since_, t), Time{})).count();
        const double tau = std::chrono::duration<double>(kMotorTimeConstant).count();
        return target_ + (from_ - target_) * std::exp(-elapsed / tau);
    }

    int drive_ = 0;        // direction asked for
    double target_ = 0.0;  // signed speed asked for
    double from_ = 0.0;    // signed speed when the target last changed
    Time since_{};         // when the target last changed
};

class Stepper : public Copyable<Stepper> {
public:
    explicit Stepper(WarningLog& log) : log_(&log) {}
    std::unique_ptr<Module> clone(WarningLog& log) const override {
        auto copy = std::make_unique<Stepper>(*this);
        copy->log_ = &log;
        return copy;
    }
    std::size_t bytes() const override { return sizeof(Stepper) + moves_.size() * sizeof(Time); }
    void reset() override {
        phases_ = 0;
        position_ = 0;
        steps_ = 0;
        invalid_ = false;
        halfSteps_ = false;
        moves_.clear();
    }
    void outputsChanged(const PpiLines& l, Time t) override {
        const std::uint8_t phases = l.value(P::A) & wiring::kPhaseLines;
        if (phases == phases_) return;
        phases_ = phases;
        if (!phases) return;  // nothing energised: the rotor stays where it is
        const int target = StepperTarget(phases);
        if (target < 0) {
            invalid_ = true;
            log_->add(t, Format("Stepper: pattern 0x%x energises opposite phases, no position", phases));
            return;
        }
        invalid_ = false;
        int move = ((target - static_cast<int>(position_ % 8)) % 8 + 8) % 8;
        if (move > 4) move -= 8;
        // Exactly opposite the rotor the pull has no torque: the rotor does not move.
        if (move == 0 || move == 4) return;
        position_ += move;
        ++steps_;
        halfSteps_ = move == 1 || move == -1;
        moved(t);
    }
    void fill(Snapshot& s, Time now) const override {
        StepperView& v = s.stepper;
        v.phases = phases_;
        v.position = position_;
        // Twelve electrical turns make one turn of the shaft.
        v.angle = std::fmod(std::fmod(position_ * wiring::kDegreesPerHalfStep, 360.0) + 360.0, 360.0);
        v.steps = steps_;
        v.invalid = invalid_;
        v.halfSteps = halfSteps_;
        v.stepRateHz = 0.0;
        if (moves_.size() < 2 || Elapsed(moves_.back(), now) > kIdleAfter) return;
        // Moves with no time between them (one time stamp) give no rate.
        const Time span = Elapsed(moves_.front(), moves_.back());
        if (span > Time{})
            v.stepRateHz = 1e9 * static_cast<double>(moves_.size() - 1) / static_cast<double>(span.count());
    }
    std::string meaning(const LineChange& c) const override {
        const auto phases = [](const PpiLines& l) { return unsigned{l.value(P::A)} & wiring::kPhaseLines; };
        const unsigned now = phases(c.after);
        if (now == phases(c.before)) return {};
        if (!now) return "phases off";
        const int target = StepperTarget(static_cast<std::uint8_t>(now));
        if (target < 0) return Format("phase 0x%02x: opposite phases, no position", now);
        return Format("step to phase 0x%02x (half step %d)", now, target);
    }

private:
    // A rate above 4 kHz is averaged over less than a second.
    static constexpr std::size_t kMovesKept = 4096;

    // Keeps the moves of the last second before t, and the last two of a run (a slow motor's rate).
    void moved(Time t) {
        if (!moves_.empty() && Elapsed(moves_.back(), t) > kIdleAfter) moves_.clear();  // a new run
        moves_.push_back(t);
        while (moves_.size() > 2 && Elapsed(moves_[1], t) > kRateWindow) moves_.pop_front();
        while (moves_.size() > kMovesKept) moves_.pop_front();
    }

    WarningLog* log_;
    std::uint8_t phases_ = 0;  // energised phases
    long position_ = 0;        // half steps from power-on
    long steps_ = 0;           // moves made
    bool invalid_ = false;     // the last pattern had no position
    bool halfSteps_ = false;   // the last move was a half step
    std::deque<Time> moves_;   // times of the recent moves, oldest first
};

class Speaker : public Copyable<Speaker> {
public:
    std::size_t bytes() const override { return sizeof(Speaker) + periods_.size() * sizeof(Period); }
    void reset() override {
        level_ = false;
        lastRise_.reset();
        periods_.clear();
    }
    void outputsChanged(const PpiLines& l, Time t) override {
        const bool level = l.high(P::A, wiring::kSpeaker);
        if (level && !level_) rose(t);
        level_ = level;
    }
    void fill(Snapshot& s, Time now) const override {
        s.speaker.level = level_;
        s.speaker.frequencyHz = 0.0;
        if (periods_.empty() || Elapsed(*lastRise_, now) > kIdleAfter) return;
        // The median ignores the long level a burst leaves between two bursts.
        std::vector<Time> lengths;
        lengths.reserve(periods_.size());
        for (const Period& p : periods_) lengths.push_back(p.length);
        const auto middle = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2);
        std::nth_element(lengths.begin(), middle, lengths.end());
        s.speaker.frequencyHz = 1e9 / static_cast<double>(middle->count());
    }
    std::string meaning(const LineChange& c) const override {
        if (!c.touched(P::A)) return {};
        return level_ ? "cone out" : "cone in";
    }

private:
    // A tone above 16 kHz is judged on less than the window.
    static constexpr std::size_t kPeriodsKept = 8192;

    struct Period {
        Time end;     // the rising edge that ends it
        Time length;  // from the rising edge before, never 0
    };

    void rose(Time t) {
        // Edges with one time stamp have no period to hear.
        if (lastRise_ && t > *lastRise_) {
            periods_.push_back({t, Elapsed(*lastRise_, t)});
            while (Elapsed(periods_.front().end, t) > kPitchWindow) periods_.pop_front();
            while (periods_.size() > kPeriodsKept) periods_.pop_front();
        }
        lastRise_ = t;
    }

    bool level_ = false;            // cone position
    std::optional<Time> lastRise_;  // time of the last rising edge
    std::deque<Period> periods_;    // between rising edges in the last half second, oldest first
};

}  // namespace

int StepperTarget(std::uint8_t phases) {
    // Phases A..D pull at 0, 90, 180 and 270 electrical degrees.
    const int x = (phases & 1) - (phases >> 2 & 1);
    const int y = (phases >> 1 & 1) - (phases >> 3 & 1);
    static constexpr int kHalfStep[3][3] = {{5, 6, 7}, {4, -1, 0}, {3, 2, 1}};
    return kHalfStep[y + 1][x + 1];
}

bool KeypadModule::press(char key, bool down) {
    for (int i = 0; i < 12; ++i)
        if (kKeypadLayout[i] == key) {
            down_[i] = down;
            return true;
        }
    return false;
}

std::unique_ptr<Module> MakeModule(ModuleKind kind, WarningLog& log) {
    std::unique_ptr<Module> m;
    switch (kind) {
        case ModuleKind::Led:
            m = std::make_unique<LedBank>();
            break;
        case ModuleKind::SsrSwitches:
            m = std::make_unique<SsrSwitches>();
            break;
        case ModuleKind::Relay:
            m = std::make_unique<Relay>();
            break;
        case ModuleKind::Dac:
            m = std::make_unique<Dac>();
            break;
        case ModuleKind::SevenSegment:
            m = std::make_unique<SevenSegment>();
            break;
        case ModuleKind::DotMatrix:
            m = std::make_unique<DotMatrix>();
            break;
        case ModuleKind::Lcd:
            m = std::make_unique<Lcd>(log);
            break;
        case ModuleKind::DipSwitches:
            m = std::make_unique<PortCSwitches>(true);
            break;
        case ModuleKind::DcInputs:
            m = std::make_unique<PortCSwitches>(false);
            break;
        case ModuleKind::Keypad:
            m = std::make_unique<Keypad>();
            break;
        case ModuleKind::Adc:
            m = std::make_unique<Adc>();
            break;
        case ModuleKind::OnOffMotor:
            m = std::make_unique<OnOffMotor>();
            break;
        case ModuleKind::SpeedMotor:
            m = std::make_unique<SpeedMotor>();
            break;
        case ModuleKind::Stepper:
            m = std::make_unique<Stepper>(log);
            break;
        case ModuleKind::Speaker:
            m = std::make_unique<Speaker>();
            break;
    }
    m->reset();
    return m;
}

}  // namespace board
