/*
 * Keeps the board's state and turns each change of the PC's pins into bus cycles. On a rising
 * write strobe the decoder hands over a byte, the 8255 takes it, the plugged module sees the new
 * lines, and the watcher hears the cycle last. While the read strobe is low, the PPI answers from
 * the module's input levels. Each entry point first passes its time through enter. All modules are
 * made once and share the board's warning log, but only the active one is given lines or asked for
 * inputs.
 */
#include "board/model/board.h"

#include <cstdio>

#include "board/model/modules/types.h"

namespace board {

// Each module kind gets one instance, indexed by its kind and handed this board's warning log;
// powerOn then leaves the LED module plugged.
Board::Board(Time started) : warnings_(started), latest_(started) {
    for (ModuleKind kind : AllModules()) modules_[static_cast<int>(kind)] = MakeModule(kind, warnings_);
    powerOn();
}

Board::~Board() = default;

// The copy takes latest_ over, so it treats times as the original does. Its modules are cloned
// against the copy's own warning log, and observer_ stays unset, so replaying into it tells no
// watcher.
std::unique_ptr<Board> Board::clone() const {
    auto copy = std::make_unique<Board>();
    copy->ppi_ = ppi_;
    copy->warnings_ = warnings_;
    for (std::size_t k = 0; k < modules_.size(); ++k) copy->modules_[k] = modules_[k]->clone(copy->warnings_);
    copy->active_ = active_;
    copy->decoder_ = decoder_;
    copy->modeWritten_ = modeWritten_;
    copy->inputWriteSaid_ = inputWriteSaid_;
    copy->lastWrite_ = lastWrite_;
    copy->latest_ = latest_;
    return copy;
}

std::size_t Board::bytes() const {
    std::size_t total = sizeof(Board);
    for (const auto& m : modules_) total += m->bytes();
    for (const Warning& w : warnings_.recent()) total += sizeof(Warning) + w.text.capacity();
    return total;
}

// The watcher hears Reset only after powerOn, so a copy it takes then is the board after the power
// cycle.
void Board::reset(Time t) {
    t = enter(t);
    powerOn();
    if (observer_) observer_->changed(BoardChange::Reset, 0, 0.0, t);
}

// Clearing modeWritten_ and inputWriteSaid_ here means that a program which skips its mode word
// after a power cycle is warned again.
void Board::powerOn() {
    ppi_.reset();
    warnings_.clear();
    for (auto& m : modules_) m->reset();
    active_ = ModuleKind::Led;
    decoder_.reset();
    modeWritten_ = false;
    inputWriteSaid_ = {};
    lastWrite_ = {};
}

PpiLines Board::lines() const {
    PpiLines l;
    for (int p = 0; p < 3; ++p) {
        l.latch[p] = ppi_.latch(static_cast<Ppi8255::Port>(p));
        l.driven[p] = ppi_.outputMask(static_cast<Ppi8255::Port>(p));
    }
    return l;
}

PinLevels Board::pinLevels() const {
    return active().inputs(lines());
}

// The watcher hears every pin change before any write is done; only a rising write strobe goes on
// to the PPI.
void Board::drive(const PcPins& pins, Time t) {
    t = enter(t);
    const bool writeEdge = decoder_.drive(pins);
    if (observer_) observer_->driven(pins, t);
    if (!writeEdge) return;
    // The PPI latches the byte on the rising edge of the write strobe, D0..D3 as the board's own
    // drive leaves the control lines.
    const BoardPins own = sense(t);
    const std::uint8_t value = decoder_.writeData(own.control);
    const unsigned address = decoder_.address();
    lastWrite_.before = lines();
    const auto result = ppi_.write(address, value);
    // Any mode word, even one asking for mode 1 or 2, sets new port directions, so the
    // once-per-port input warnings are armed again.
    if (result == Ppi8255::WriteResult::ModeSet || result == Ppi8255::WriteResult::ModeNotZero) {
        modeWritten_ = true;
        inputWriteSaid_ = {};
    }
    if (result == Ppi8255::WriteResult::ModeNotZero) {
        char text[96];
        std::snprintf(text, sizeof text, "PPI: mode word 0x%02x asks for mode 1 or 2; run as mode 0", value);
        warnings_.add(t, text);
    }
    if (result == Ppi8255::WriteResult::Latched || result == Ppi8255::WriteResult::BitSetReset)
        checkInputWrite(address, value, t);
    lastWrite_.after = lines();
    lastWrite_.address = address;
    lastWrite_.value = value;
    // The module reacts before the watcher hears the write, so a copy the watcher takes includes
    // the module's reaction.
    active().outputsChanged(lastWrite_.after, t);
    if (observer_) observer_->wrote(pins, address, value, t);
}

// Example: bit set/reset word 0x05 gives bit (0x05 >> 1) & 7 = 2; with port C's mask at 0xF0, bit
// 2 is an input and a warning is added unless port C's flag is set. Port C writes and bit words
// share that one flag.
void Board::checkInputWrite(unsigned address, std::uint8_t value, Time t) {
    // A bit set/reset word names one bit of port C; a port write drives nothing only when none of
    // the port's bits is an output (port C's halves are often split between in and out).
    const bool bitWord = address == 3;
    const auto port = static_cast<Ppi8255::Port>(bitWord ? 2u : address);
    const std::uint8_t mask = ppi_.outputMask(port);
    const unsigned bit = (value >> 1) & 7;
    const bool drivesNothing = bitWord ? !(mask >> bit & 1) : mask == 0;
    if (!drivesNothing || inputWriteSaid_[port]) return;
    inputWriteSaid_[port] = true;
    char what[48];
    if (bitWord)
        std::snprintf(what, sizeof what, "port C bit %u is an input", bit);
    else
        std::snprintf(what, sizeof what, "port %c is an input", "ABC"[port]);
    char cause[48];
    if (modeWritten_)
        std::snprintf(cause, sizeof cause, "since mode word 0x%02x", ppi_.modeWord());
    else
        std::snprintf(cause, sizeof cause, "since power-on (mode 0x%02x)", ppi_.modeWord());
    const char* access = bitWord ? "the bit set/reset word" : "the write";
    const char* advice = modeWritten_
                             ? "the program's mode word makes it an input"
                             : "restart the program so it sends its mode word, or have it write one first";
    char text[224];
    std::snprintf(text, sizeof text, "%s %s: %s of 0x%02x drives nothing \u2014 %s", what, cause, access,
                  value, advice);
    warnings_.add(t, text);
}

// Outside a read cycle the board drives nothing and the watcher hears nothing; each call inside
// one reports a read.
BoardPins Board::sense(Time t) {
    t = enter(t);
    if (!decoder_.reading()) return {};
    // While the read strobe is low the PPI drives the selected register onto the cable.
    const std::uint8_t value = ppi_.read(decoder_.address(), pinLevels());
    if (observer_) observer_->read(decoder_.pins(), decoder_.address(), value, t);
    return decoder_.sense(value);
}

// A new module is powered up and then given the current lines at once, so it shows outputs the
// program set before it was plugged.
void Board::select(ModuleKind kind, Time t) {
    t = enter(t);
    if (kind == active_) return;
    active_ = kind;
    active().powerUp(t);
    active().outputsChanged(lines(), t);
    if (observer_) observer_->changed(BoardChange::Module, static_cast<int>(kind), 0.0, t);
}

void Board::setDipSwitch(int index, bool on, Time t) {
    t = enter(t);
    moduleOf<SwitchBank>(ModuleKind::DipSwitches).set(index, on);
    if (observer_) observer_->changed(BoardChange::DipSwitch, index, on, t);
}
void Board::setDcInput(int index, bool on, Time t) {
    t = enter(t);
    moduleOf<SwitchBank>(ModuleKind::DcInputs).set(index, on);
    if (observer_) observer_->changed(BoardChange::DcInput, index, on, t);
}
bool Board::setKey(char key, bool down, Time t) {
    t = enter(t);
    const bool known = moduleOf<KeypadModule>(ModuleKind::Keypad).press(key, down);
    if (known && observer_) observer_->changed(BoardChange::Key, key, down, t);
    return known;
}
void Board::setKnob(int channel, double volts, Time t) {
    t = enter(t);
    moduleOf<AdcModule>(ModuleKind::Adc).setKnob(channel, volts);
    if (observer_) observer_->changed(BoardChange::Knob, channel, volts, t);
}

Snapshot Board::snapshot(Time now) const {
    Snapshot s;
    s.time = now;
    s.module = active_;
    s.modeWord = ppi_.modeWord();
    const PpiLines l = lines();
    const PinLevels pins = pinLevels();
    // Output bits come from the latch, input bits from the module. Example: driven 0x0F, latch
    // 0x05, pins 0xA0 give 0x05 | 0xA0 = 0xA5.
    for (int p = 0; p < 3; ++p) {
        s.outputs[p] = l.driven[p];
        s.ports[p] = static_cast<std::uint8_t>((l.latch[p] & l.driven[p]) | (pins[p] & ~l.driven[p]));
    }
    for (const auto& m : modules_) m->fill(s, now);
    // Where two modules share a view (the two DC motors), the connected one shows.
    active().fill(s, now);
    s.warnings.assign(warnings_.recent().begin(), warnings_.recent().end());
    s.warningTotal = warnings_.total();
    return s;
}

}  // namespace board
