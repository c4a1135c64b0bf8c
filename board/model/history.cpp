#include "board/model/history.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "board/model/wiring.h"

namespace board {

namespace {

using P = Ppi8255::Port;

constexpr std::uint8_t kWriteStrobe = BusDecoder::kWriteStrobePin;
constexpr double kKnobStep = 1e-4;  // volts a knob record resolves

std::string Format(const char* format, auto... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

std::string Hex(unsigned v) {
    return Format("0x%02x", v);
}

std::string Binary(std::uint8_t v) {
    std::string out;
    for (int bit = 7; bit >= 0; --bit) {
        out += (v >> bit & 1) ? '1' : '0';
        if (bit == 4) out += ' ';
    }
    return out;
}

bool IsBusCycle(RecordKind k) {
    return k == RecordKind::Write || k == RecordKind::Read;
}

unsigned AddressOf(const Record& r) {
    return r.data & BusDecoder::kAddressPins;
}

// "LED0, LED3" of the set bits of mask, with a name per bit.
std::string BitList(unsigned mask, int count, const char* prefix, int base = 0) {
    std::string out;
    for (int k = 0; k < count; ++k)
        if (mask >> k & 1) out += (out.empty() ? "" : ", ") + Format("%s%d", prefix, k + base);
    return out;
}

// A seven-segment pattern by the segments' labels: "a, b, g, dp".
std::string SegmentLetters(std::uint8_t pattern) {
    static constexpr const char* kLabels[] = {"a", "b", "c", "d", "e", "f", "g", "dp"};
    std::string out;
    for (int k = 0; k < 8; ++k)
        if (pattern >> k & 1) out += (out.empty() ? "" : ", ") + std::string(kLabels[k]);
    return out;
}

std::string ModeText(std::uint8_t mode) {
    const auto dir = [mode](std::uint8_t inputBit) { return (mode & inputBit) ? "in" : "out"; };
    std::string text =
        Format("mode word: PA %s, PB %s, PC upper %s, PC lower %s", dir(Ppi8255::kPortAInput),
               dir(Ppi8255::kPortBInput), dir(Ppi8255::kPortCUpperInput), dir(Ppi8255::kPortCLowerInput));
    if (mode & Ppi8255::kModeSelectBits) text += " (asks for mode 1 or 2)";
    return text;
}

std::string LcdCommand(std::uint8_t c) {
    if (c & 0x80) {
        const unsigned address = c & 0x7F;
        if (address < 0x40) return Format("LCD cursor to line 1, address 0x%02x", address);
        return Format("LCD cursor to line 2, address 0x%02x", address);
    }
    if (c & 0x40) return Format("LCD character RAM address 0x%02x", c & 0x3F);
    if (c & 0x20)
        return Format("LCD function set: %s, %s", (c & 0x10) ? "8-bit" : "4-bit",
                      (c & 0x08) ? "2 lines" : "1 line");
    if (c & 0x10)
        return Format("LCD %s %s", (c & 0x08) ? "display shift" : "cursor move",
                      (c & 0x04) ? "right" : "left");
    if (c & 0x08)
        return Format("LCD display %s, cursor %s, blink %s", (c & 4) ? "on" : "off", (c & 2) ? "on" : "off",
                      (c & 1) ? "on" : "off");
    if (c & 0x04)
        return Format("LCD entry mode: %s%s", (c & 2) ? "increment" : "decrement", (c & 1) ? ", shift" : "");
    if (c & 0x02) return "LCD cursor home";
    if (c & 0x01) return "LCD clear";
    return "LCD command 0x00";
}

// What the names of the ADC's clocks are, in the order the chip takes and gives them.
std::string AdcClock(int n) {
    static constexpr const char* kFirst[] = {"start bit", "SGL/DIF", "ODD/SIGN", "multiplexer settles"};
    if (n >= 1 && n <= 4) return Format("ADC clock %d of 12: %s", n, kFirst[n - 1]);
    if (n <= 12) return Format("ADC clock %d of 12: D%d out", n, 12 - n);
    if (n <= 19) return Format("ADC clock %d: D%d out again, LSB first", n, n - 12);
    return Format("ADC clock %d: after the conversion", n);
}

std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\n") == std::string::npos) return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace

const char* RegisterName(unsigned address) {
    static constexpr const char* kNames[] = {"PA", "PB", "PC", "control"};
    return kNames[address & 3];
}

std::string Row::text() const {
    std::string out = Format("%7llu %10.3f %s %s %-6s", static_cast<unsigned long long>(number),
                             std::chrono::duration<double, std::milli>(time).count(), board.c_str(),
                             program.c_str(), operation.c_str());
    if (!reg.empty()) out += ' ' + reg + ' ' + hex + ' ' + binary;
    out += "  " + meaning;
    if (!warning.empty()) out += "  ! " + warning;
    return out;
}

const char* Row::csvHeader() {
    return "number,time_ms,board,program,operation,register,hex,binary,meaning,warning";
}

std::string Row::csv() const {
    return std::to_string(number) + ',' +
           Format("%.3f", std::chrono::duration<double, std::milli>(time).count()) + ',' + CsvField(board) +
           ',' + CsvField(program) + ',' + operation + ',' + reg + ',' + hex + ',' + binary + ',' +
           CsvField(meaning) + ',' + CsvField(warning);
}

bool RowFilter::passes(const Record& r, const std::string& programName) const {
    const bool bus = IsBusCycle(r.kind);
    if (!bus && (busOnly || reg >= 0 || access != Access::Any || value)) return false;
    if (bus && reg >= 0 && static_cast<int>(AddressOf(r)) != reg) return false;
    if (access == Access::Write && r.kind != RecordKind::Write) return false;
    if (access == Access::Read && r.kind != RecordKind::Read) return false;
    if (value && r.value != *value) return false;
    return program.empty() || program == programName;
}

void History::Meanings::step(const Record& r) {
    using namespace wiring;
    if (r.kind == RecordKind::Module) {
        // A module plugged in starts from power-on; the PPI stays as it is.
        const Ppi8255 kept = ppi;
        *this = Meanings{};
        ppi = kept;
        module = static_cast<ModuleKind>(r.value);
        return;
    }
    if (r.kind == RecordKind::Reset) {
        *this = Meanings{};  // as the board after a power cycle: the LED bank plugged until told otherwise
        return;
    }
    if (r.kind != RecordKind::Write) return;
    ppi.write(AddressOf(r), r.value);
    const auto high = [this](P p, int bit) { return (ppi.outputMask(p) & ppi.latch(p)) >> bit & 1; };
    const std::uint8_t pa = ppi.outputMask(P::A) & ppi.latch(P::A);
    switch (module) {
        case ModuleKind::DotMatrix:
            rowCounter.setReset(pa >> kMatrixRowReset & 1);
            rowCounter.setClock(pa >> kMatrixRowClock & 1);
            matrixPa = pa;
            break;
        case ModuleKind::Lcd: {
            const bool e = high(P::A, kLcdE);
            if (lcdE && !e) {
                const std::uint8_t nibble = (pa & kLcdDataLines) >> 4;
                const bool rs = high(P::A, kLcdRs);
                if (lcdEightBit) {
                    if (!rs && (nibble & 0xE) == 0x2 && !(nibble & 1)) lcdEightBit = false;
                } else if (lcdHighNext) {
                    lcdHigh = nibble;
                    lcdHighNext = false;
                } else {
                    lcdHighNext = true;
                    const std::uint8_t byte = static_cast<std::uint8_t>(lcdHigh << 4 | nibble);
                    if (!rs && (byte & 0xE0) == 0x20 && (byte & 0x10)) lcdEightBit = true;
                }
            }
            lcdE = e;
            break;
        }
        case ModuleKind::Adc: {
            const bool selected = (ppi.outputMask(P::C) & ~ppi.latch(P::C)) >> kAdcCs & 1;
            const bool clk = high(P::C, kAdcClk);
            if (selected && !adcSelected) adcClocks = 0;
            if (selected && adcSelected && clk && !adcClk) ++adcClocks;
            adcSelected = selected;
            adcClk = clk;
            break;
        }
        case ModuleKind::Stepper:
            phases = pa & kPhaseLines;
            break;
        default:
            break;
    }
}

std::string History::Meanings::take(const Record& r) {
    const Meanings before = *this;
    step(r);
    return describe(r, before);
}

std::string History::Meanings::describe(const Record& r, const Meanings& before) const {
    using namespace wiring;
    switch (r.kind) {
        case RecordKind::DipSwitch:
            return Format("DIP switch %d %s", r.data + 1, r.value ? "ON" : "off");
        case RecordKind::DcInput:
            return Format("DC input %d %s", r.data + 1, r.value ? "on" : "off");
        case RecordKind::Key:
            return Format("key %c %s", static_cast<char>(r.arg), r.value ? "down" : "up");
        case RecordKind::Knob:
            return Format("knob CH%d at %.3f V", r.data, r.arg * kKnobStep);
        case RecordKind::Module:
            return std::string(ModuleName(module)) + " plugged in";
        case RecordKind::Reset:
            return "power cycle: PPI to inputs, modules at power-on";
        case RecordKind::Read:
        case RecordKind::Write:
            break;
    }
    const unsigned address = AddressOf(r);
    const std::uint8_t v = r.value;
    if (r.kind == RecordKind::Read) {
        std::string text = Format("%s -> %s", RegisterName(address), Hex(v).c_str());
        if (address == 3) return text + ": the control register is not readable";
        if (address != P::C) return text;
        switch (module) {
            case ModuleKind::DipSwitches:
            case ModuleKind::DcInputs:
                return text + Format(": %s 1..4 = %d %d %d %d",
                                     module == ModuleKind::DipSwitches ? "DIP" : "DC in", v >> 4 & 1,
                                     v >> 5 & 1, v >> 6 & 1, v >> 7 & 1);
            case ModuleKind::Keypad: {
                const unsigned rows = ~v >> kFirstRowBit & 0x0F;
                const unsigned columns = ~ppi.latch(P::C) & ppi.outputMask(P::C) & 0x07;
                if (!rows) return text + ": no key down";
                std::string keys;
                for (int row = 0; row < 4; ++row)
                    for (int column = 0; column < 3; ++column)
                        if ((rows >> row & 1) && (columns >> column & 1))
                            keys +=
                                (keys.empty() ? "" : ", ") + std::string(1, kKeypadLayout[row * 3 + column]);
                return text + ": rows " + BitList(rows, 4, "", 1) + " low" +
                       (keys.empty() ? "" : ", key " + keys);
            }
            case ModuleKind::Adc:
                return text + Format(": ADC DO = %d", v >> kAdcDo & 1);
            default:
                return text;
        }
    }
    if (address == 3 && (v & Ppi8255::kModeSetFlag)) return ModeText(v);
    std::string text;
    if (address == 3)
        text = Format("PC%d <- %d", v >> 1 & 7, v & 1);
    else
        text = Format("%s <- %s", RegisterName(address), Hex(v).c_str());
    const auto high = [this](P p, int bit) { return (ppi.outputMask(p) & ppi.latch(p)) >> bit & 1; };
    const std::uint8_t pa = ppi.outputMask(P::A) & ppi.latch(P::A);
    const bool paChanged = pa != (before.ppi.outputMask(P::A) & before.ppi.latch(P::A)) ||
                           ppi.outputMask(P::A) != before.ppi.outputMask(P::A) || address == P::A;
    const auto with = [&text](const std::string& more) { return more.empty() ? text : text + ": " + more; };
    // A byte written to a port the mode word made an input reaches no pin.
    if (address < 3 && ppi.outputMask(static_cast<P>(address)) == 0)
        return with(Format("drives nothing (port %c is an input)", "ABC"[address]));
    switch (module) {
        case ModuleKind::Led:
            if (!paChanged) return text;
            return with(pa ? BitList(pa, 8, "LED") + " on" : "all LEDs off");
        case ModuleKind::SsrSwitches: {
            if (!paChanged) return text;
            const unsigned on = ~ppi.latch(P::A) & ppi.outputMask(P::A) & 0x0F;
            return with(on ? BitList(on, kSsrCount, "L", 1) + " on" : "L1..L4 off");
        }
        case ModuleKind::Relay:
            if (!paChanged) return text;
            return with(high(P::A, kRelay) ? "relay energised" : "relay released");
        case ModuleKind::Dac:
            if (!paChanged) return text;
            return with(Format("DAC code %u", pa));
        case ModuleKind::SevenSegment:
            if (address == P::B)
                return with(v < kDigits ? Format("digit %u selected", v) : "no digit selected");
            if (!paChanged) return text;
            return with(pa ? "segments " + SegmentLetters(pa) : "segments off");
        case ModuleKind::DotMatrix: {
            const std::uint8_t rose = pa & ~before.matrixPa;
            std::string what;
            const auto add = [&what](const std::string& s) { what += (what.empty() ? "" : ", ") + s; };
            if (pa >> kMatrixRowReset & 1) {
                add("row reset");
            } else if (rose >> kMatrixRowClock & 1) {
                const int row = rowCounter.output() - kFirstRowOutput;
                add(row >= 0 && row < kRows ? Format("row clock: row %d", row) : "row clock: no row");
            }
            if (rose >> kMatrixShift & 1) add(Format("shift in %d", pa >> kMatrixData & 1));
            if (rose >> kMatrixLatch & 1) add("latch the columns");
            const bool oe = ppi.outputMask(P::A) >> kMatrixOe & 1 ? !(pa >> kMatrixOe & 1) : false;
            const bool oeBefore =
                before.ppi.outputMask(P::A) >> kMatrixOe & 1 ? !(before.matrixPa >> kMatrixOe & 1) : false;
            if (oe != oeBefore) add(oe ? "columns on" : "columns off");
            return with(what);
        }
        case ModuleKind::Lcd: {
            const bool rs = high(P::A, kLcdRs);
            const std::uint8_t nibble = (pa & kLcdDataLines) >> 4;
            if (before.lcdE && !lcdE) {
                // The controller takes the lines on E's falling edge.
                if (before.lcdEightBit) {
                    const std::uint8_t byte = static_cast<std::uint8_t>(nibble << 4);
                    return with(rs ? Format("LCD data 0x%02x", byte) : LcdCommand(byte));
                }
                if (before.lcdHighNext)
                    return with(Format("LCD %s, high nibble 0x%x", rs ? "data" : "command", nibble));
                const std::uint8_t byte = static_cast<std::uint8_t>(before.lcdHigh << 4 | nibble);
                if (!rs) return with(LcdCommand(byte));
                return with(byte >= 0x20 && byte < 0x7F ? Format("LCD data '%c'", byte)
                                                        : Format("LCD data 0x%02x", byte));
            }
            if (!before.lcdE && lcdE) return with(Format("LCD E high, RS = %d, D7..D4 = %x", rs, nibble));
            if (!paChanged) return text;
            return with(Format("LCD RS = %d, D7..D4 = %x, E low", rs, nibble));
        }
        case ModuleKind::Keypad:
            if (address == P::C || address == 3) {
                const unsigned columns = ~ppi.latch(P::C) & ppi.outputMask(P::C) & 0x07;
                return with(columns ? "column " + BitList(columns, 3, "", 1) + " selected"
                                    : "no column selected");
            }
            return text;
        case ModuleKind::Adc:
            if (adcSelected && !before.adcSelected) return with("ADC selected");
            if (!adcSelected && before.adcSelected) return with("ADC deselected");
            if (adcClocks != before.adcClocks)
                return with(AdcClock(adcClocks) + Format(", DI = %d", high(P::C, kAdcDi)));
            return text;
        case ModuleKind::OnOffMotor:
        case ModuleKind::SpeedMotor: {
            if (address == P::B && module == ModuleKind::SpeedMotor)
                return with(Format("speed %u of 255", v));
            if (!paChanged) return text;
            const bool left = high(P::A, kMotorLeft), right = high(P::A, kMotorRight);
            return with(left == right ? "motor stop" : (left ? "motor left" : "motor right"));
        }
        case ModuleKind::Stepper: {
            if (phases == before.phases) return text;
            if (!phases) return with("phases off");
            const int target = StepperTarget(phases);
            if (target < 0) return with(Format("phase 0x%02x: opposite phases, no position", phases));
            return with(Format("step to phase 0x%02x (half step %d)", phases, target));
        }
        case ModuleKind::Speaker:
            if (!paChanged) return text;
            return with(high(P::A, kSpeaker) ? "cone out" : "cone in");
        case ModuleKind::DipSwitches:
        case ModuleKind::DcInputs:
            return text;
    }
    return text;
}

History::History(Board& board, std::string boardName, Time t)
    : board_(board), boardName_(std::move(boardName)) {
    ring_.reserve(kBlock);
    programs_.push_back({"-", t});
    last_ = t;
    Meanings m;
    m.ppi = board.ppi();
    m.module = board.module();
    checkpoints_.push_back({0, board.clone(), m, board.bytes()});
    warningsSeen_ = board.warnings().total();
    board_.watch(this);
}

History::~History() {
    board_.watch(nullptr);
}

std::uint16_t History::programConnected(const std::string& name, Time t) {
    if (programs_.size() >= kProgramsKept) {
        // So many connections: the newest name stands for the last ones.
        programBytes_ -= programs_.back().name.capacity();
        programs_.pop_back();
    }
    std::uint32_t ordinal = 1;
    for (auto it = programs_.rbegin(); it != programs_.rend(); ++it)
        if (it->name == name) {
            ordinal = it->ordinal + 1;
            break;
        }
    programs_.push_back({name, t, ordinal});
    programBytes_ += programs_.back().name.capacity();
    program_ = static_cast<std::uint16_t>(programs_.size() - 1);
    return program_;
}

const std::string& History::programName(std::uint16_t index) const {
    return programs_[std::min<std::size_t>(index, programs_.size() - 1)].name;
}

namespace {

// A connection's name as rows show it: "led-demo", then "led-demo#2" for the next of that name.
template <typename Program>
std::string LabelOf(const Program& p) {
    return p.ordinal > 1 ? p.name + '#' + std::to_string(p.ordinal) : p.name;
}

}  // namespace

std::string History::programLabel(std::uint16_t index) const {
    return LabelOf(programs_[std::min<std::size_t>(index, programs_.size() - 1)]);
}

Time History::connectedAt(const Record& r) const {
    return programs_[std::min<std::size_t>(r.program, programs_.size() - 1)].connected;
}

void History::driven(const PcPins&, Time) {
    readOpen_ = false;
}

void History::wrote(const PcPins& pins, unsigned, std::uint8_t value, Time t) {
    append({t.count(), RecordKind::Write, pins.data, pins.control, value, program_, 0});
}

void History::read(const PcPins& pins, unsigned, std::uint8_t value, Time t) {
    // A read cycle is one operation however many of its registers the PC reads.
    if (readOpen_) return;
    readOpen_ = true;
    append({t.count(), RecordKind::Read, pins.data, pins.control, value, program_, 0});
}

void History::changed(BoardChange what, int index, double value, Time t) {
    Record r{t.count(),
             RecordKind::Reset,
             static_cast<std::uint8_t>(index),
             0,
             static_cast<std::uint8_t>(value != 0.0),
             program_,
             0};
    switch (what) {
        case BoardChange::DipSwitch:
            r.kind = RecordKind::DipSwitch;
            break;
        case BoardChange::DcInput:
            r.kind = RecordKind::DcInput;
            break;
        case BoardChange::Key:
            r.kind = RecordKind::Key;
            r.data = 0;
            r.arg = static_cast<std::uint16_t>(index);
            break;
        case BoardChange::Knob:
            r.kind = RecordKind::Knob;
            r.arg = static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0, 6.5) / kKnobStep));
            break;
        case BoardChange::Module:
            r.kind = RecordKind::Module;
            r.data = 0;
            r.value = static_cast<std::uint8_t>(index);
            break;
        case BoardChange::Reset:
            r.data = 0;
            break;
    }
    append(r);
}

void History::append(const Record& given) {
    Record r = given;
    // Changes made without a time of their own (a click on the board) count as at the newest record.
    if (Time(r.time) < last_) r.time = last_.count();
    last_ = Time(r.time);
    if (size() == kCapacity) {
        // The oldest block goes with the copy before it; the next copy starts the history.
        checkpoints_.pop_front();
        while (!warnings_.empty() && warnings_.front().number < checkpoints_.front().number) {
            warningBytes_ -= sizeof(Said) + warnings_.front().text.capacity();
            warnings_.pop_front();
        }
        first_ = checkpoints_.front().number;
        if (cached_ && cachedNumber_ < first_) cached_.reset();
    }
    if (ring_.size() < kCapacity && ring_.size() == next_ % kCapacity) {
        if (ring_.size() == ring_.capacity()) ring_.reserve(std::min(kCapacity, 2 * ring_.capacity()));
        ring_.push_back(r);
    } else
        ring_[next_ % kCapacity] = r;
    ++next_;
    takeWarnings();
    if (next_ % kBlock == 0) {
        // The copy walks the meanings on from the previous one so rows can start here.
        Meanings m = checkpoints_.back().meanings;
        for (std::uint64_t n = checkpoints_.back().number; n < next_; ++n) m.step(at(n));
        checkpoints_.push_back({next_, board_.clone(), std::move(m), board_.bytes()});
    }
}

void History::takeWarnings() {
    const std::size_t total = board_.warnings().total();
    if (total < warningsSeen_) warningsSeen_ = 0;  // the board's warnings were cleared
    const auto& recent = board_.warnings().recent();
    const std::size_t fresh = std::min(total - warningsSeen_, recent.size());
    warningsSeen_ = total;
    for (auto it = recent.end() - static_cast<std::ptrdiff_t>(fresh); it != recent.end(); ++it) {
        warnings_.push_back({next_ - 1, it->text});
        warningBytes_ += sizeof(Said) + warnings_.back().text.capacity();
        if (warnings_.size() > kWarningsKept) {
            warningBytes_ -= sizeof(Said) + warnings_.front().text.capacity();
            warnings_.pop_front();
        }
    }
}

const History::Checkpoint& History::checkpointFor(std::uint64_t number) const {
    // Copies stand every kBlock records from the first kept one.
    const std::size_t k = static_cast<std::size_t>((number - checkpoints_.front().number) / kBlock);
    return checkpoints_[std::min(k, checkpoints_.size() - 1)];
}

void History::replay(Board& board, const Record& r) {
    const Time t(r.time);
    switch (r.kind) {
        case RecordKind::Write:
            // The write strobe low, then back high with the recorded pins: the same write cycle.
            board.drive({static_cast<std::uint8_t>(r.data & ~kWriteStrobe), r.control}, t);
            board.drive({r.data, r.control}, t);
            break;
        case RecordKind::Read:
            break;  // reading changes nothing on the board
        case RecordKind::DipSwitch:
            board.setDipSwitch(r.data, r.value, t);
            break;
        case RecordKind::DcInput:
            board.setDcInput(r.data, r.value, t);
            break;
        case RecordKind::Key:
            board.setKey(static_cast<char>(r.arg), r.value, t);
            break;
        case RecordKind::Knob:
            board.setKnob(r.data, r.arg * kKnobStep, t);
            break;
        case RecordKind::Module:
            board.select(static_cast<ModuleKind>(r.value), t);
            break;
        case RecordKind::Reset:
            board.reset();
            break;
    }
}

std::unique_ptr<Board> History::boardAfter(std::uint64_t number) const {
    if (number < first_ || number >= next_) return nullptr;
    const Checkpoint& c = checkpointFor(number);
    auto b = c.board->clone();
    for (std::uint64_t n = c.number; n <= number; ++n) replay(*b, at(n));
    return b;
}

std::optional<Snapshot> History::stateAfter(std::uint64_t number) const {
    const auto b = boardAfter(number);
    if (!b) return std::nullopt;
    return b->snapshot(Time(at(number).time));
}

std::optional<std::uint64_t> History::lastAtOrBefore(Time t) const {
    if (first_ == next_ || Time(at(first_).time) > t) return std::nullopt;
    // Times never go back within the ring: append holds each at or after the one before.
    std::uint64_t lo = first_, hi = next_;  // at(lo) <= t, the answer in [lo, hi)
    while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (Time(at(mid).time) <= t)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

std::optional<std::uint64_t> History::lastAtOrBeforeSinceConnect(Time sinceConnect,
                                                                 std::string_view program) const {
    // The connection: the newest record's, or the newest record's of a connection so named.
    std::vector<bool> named;
    if (!program.empty()) {
        named.resize(programs_.size());
        bool any = false;
        for (std::size_t p = 0; p < programs_.size(); ++p) {
            named[p] = programs_[p].name == program ||
                       programs_[p].name + '#' + std::to_string(programs_[p].ordinal) == program;
            any = any || named[p];
        }
        if (!any) return std::nullopt;
    }
    std::optional<std::uint16_t> connection;
    for (std::uint64_t n = next_; n > first_ && !connection;) {
        const std::uint16_t p = at(--n).program;
        if (named.empty() || named[std::min<std::size_t>(p, named.size() - 1)]) connection = p;
    }
    if (!connection) return std::nullopt;
    const Time start = programs_[std::min<std::size_t>(*connection, programs_.size() - 1)].connected;
    const auto found = lastAtOrBefore(Later(start, sinceConnect));
    if (!found) return std::nullopt;
    // Other connections' records may lie between: the connection's own newest one at or before.
    for (std::uint64_t n = *found + 1; n > first_;) {
        const Record& r = at(--n);
        if (Time(r.time) < start) break;
        if (r.program == *connection) return n;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> History::find(std::uint64_t from, const RowFilter& filter,
                                           bool backwards) const {
    if (backwards) {
        for (std::uint64_t n = std::min(from, next_); n > first_;) {
            --n;
            if (filter.passes(at(n), programName(at(n).program))) return n;
        }
        return std::nullopt;
    }
    for (std::uint64_t n = std::max(from + 1, first_); n < next_; ++n)
        if (filter.passes(at(n), programName(at(n).program))) return n;
    return std::nullopt;
}

std::optional<std::uint64_t> History::step(std::uint64_t from, Step how, bool backwards) const {
    RowFilter filter;
    if (how == Step::Write) filter.access = RowFilter::Access::Write;
    if (how == Step::Scan && from >= first_ && from < next_ && IsBusCycle(at(from).kind)) {
        const Record& r = at(from);
        filter.reg = static_cast<int>(AddressOf(r));
        filter.access = r.kind == RecordKind::Write ? RowFilter::Access::Write : RowFilter::Access::Read;
        filter.value = r.value;
    }
    return find(from, filter, backwards);
}

namespace {

// A record's row, all but its meaning.
template <typename Program, typename Said>
Row RowOf(std::uint64_t number, const Record& r, const std::string& boardName, const Program& program,
          const Said& saidBegin, const Said& saidEnd) {
    Row row;
    row.number = number;
    row.time = Elapsed(program.connected, Time(r.time));
    row.board = boardName;
    row.program = LabelOf(program);
    static constexpr const char* kKinds[] = {"write", "read",  "input",  "input",
                                             "input", "input", "module", "reset"};
    row.operation = kKinds[static_cast<int>(r.kind)];
    if (IsBusCycle(r.kind)) {
        const unsigned address = AddressOf(r);
        if (r.kind == RecordKind::Write && address == 3) row.operation = (r.value & 0x80) ? "mode" : "bit";
        row.reg = RegisterName(address);
        row.hex = Hex(r.value);
        row.binary = Binary(r.value);
    }
    const auto said = std::lower_bound(saidBegin, saidEnd, number,
                                       [](const auto& s, std::uint64_t n) { return s.number < n; });
    for (auto it = said; it != saidEnd && it->number == number; ++it)
        row.warning += (row.warning.empty() ? "" : "; ") + it->text;
    return row;
}

}  // namespace

Row History::row(std::uint64_t number) const {
    if (number < first_ || number >= next_) return {};
    const Record& r = at(number);
    // The decoder goes on from where the last row left it when that is on the way.
    const Checkpoint& c = checkpointFor(number);
    if (!cached_ || cachedNumber_ > number || cachedNumber_ < c.number) {
        cached_ = c.meanings;
        cachedNumber_ = c.number;
    }
    for (; cachedNumber_ < number; ++cachedNumber_) cached_->step(at(cachedNumber_));
    std::string meaning = cached_->take(r);
    ++cachedNumber_;
    Row row = RowOf(number, r, boardName_, programs_[std::min<std::size_t>(r.program, programs_.size() - 1)],
                    warnings_.begin(), warnings_.end());
    row.meaning = std::move(meaning);
    return row;
}

HistoryExcerpt History::excerpt(std::uint64_t from, std::uint64_t to) const {
    HistoryExcerpt e;
    e.boardName_ = boardName_;
    from = std::max(from, first_);
    if (first_ == next_ || from >= next_ || from > to) {
        e.start_ = e.first_ = e.decoded_ = next_;
        return e;
    }
    to = std::min(to, next_ - 1);
    const Checkpoint& c = checkpointFor(from);
    e.start_ = e.decoded_ = c.number;
    e.first_ = from;
    e.records_.reserve(static_cast<std::size_t>(to + 1 - c.number));
    for (std::uint64_t n = c.number; n <= to; ++n) e.records_.push_back(at(n));
    e.board_ = c.board->clone();
    e.meanings_ = e.startMeanings_ = c.meanings;
    e.programs_ = programs_;
    for (const Said& said : warnings_)
        if (said.number >= from && said.number <= to) e.warnings_.push_back(said);
    return e;
}

Row HistoryExcerpt::row(std::uint64_t number) {
    if (number < first_ || number >= end()) return {};
    if (decoded_ > number) {
        decoded_ = start_;
        meanings_ = startMeanings_;
    }
    for (; decoded_ < number; ++decoded_) meanings_.step(at(decoded_));
    std::string meaning = meanings_.take(at(number));
    ++decoded_;
    const Record& r = at(number);
    Row row = RowOf(number, r, boardName_, programs_[std::min<std::size_t>(r.program, programs_.size() - 1)],
                    warnings_.begin(), warnings_.end());
    row.meaning = std::move(meaning);
    return row;
}

std::unique_ptr<Board> HistoryExcerpt::boardBefore() const {
    if (!board_) return nullptr;
    auto b = board_->clone();
    for (std::uint64_t n = start_; n < first_; ++n) History::replay(*b, at(n));
    return b;
}

std::size_t History::bytes() const {
    std::size_t total = sizeof(History) + ring_.capacity() * sizeof(Record) + warningBytes_ + programBytes_ +
                        programs_.capacity() * sizeof(Program);
    for (const Checkpoint& c : checkpoints_) total += sizeof(Checkpoint) + c.bytes;
    return total;
}

}  // namespace board
