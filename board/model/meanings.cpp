/*
 * Turns one history record into the bus monitor's words. MeaningOf picks a wording by record kind.
 * Port reads and writes start with the register and the byte, then Joined adds whatever the
 * plugged module says about that access. Input, module and power-cycle records are worded from the
 * record's own fields. The caller must pass the board replayed to right after the record, because
 * write meanings read its lastWrite and read meanings read its lines.
 */
#include "board/model/meanings.h"

#include "common/text/format.h"
#include "common/text/hextext.h"

namespace board {

namespace {

using common::text::Format;
using P = Ppi8255::Port;

// A set direction bit makes that port or half an input. Any mode-select bit set is only noted in
// the text.
std::string ModeText(std::uint8_t mode) {
    const auto dir = [mode](std::uint8_t inputBit) { return (mode & inputBit) ? "in" : "out"; };
    std::string text =
        Format("mode word: PA %s, PB %s, PC upper %s, PC lower %s", dir(Ppi8255::kPortAInput),
               dir(Ppi8255::kPortBInput), dir(Ppi8255::kPortCUpperInput), dir(Ppi8255::kPortCLowerInput));
    if (mode & Ppi8255::kModeSelectBits) text += " (asks for mode 1 or 2)";
    return text;
}

// The colon is added only when the module has something to say, so a silent module leaves "PA <-
// 0x19" bare.
std::string Joined(std::string text, const std::string& more) {
    return more.empty() ? text : text + ": " + more;
}

// Only port C reads get module words. PA and PB reads show just the register and byte.
std::string ReadMeaning(const Record& r, const Board& after) {
    const unsigned address = AddressOf(r);
    const std::string text = RegisterName(address) + (" -> " + common::text::HexText(r.value, 2));
    if (address == 3) return text + ": the control register is not readable";
    if (address != P::C) return text;
    return Joined(text, after.plugged().readMeaning(after.lines(), r.value));
}

std::string WriteMeaning(const Record& r, const Board& after) {
    const unsigned address = AddressOf(r);
    const std::uint8_t v = r.value;
    // A control write without the mode-set flag is a bit set/reset word: bits 1..3 pick the port C
    // line and bit 0 its level, so 0x0B reads "PC5 <- 1".
    if (address == 3 && (v & Ppi8255::kModeSetFlag)) return ModeText(v);
    const std::string text = address == 3 ? Format("PC%d <- %d", v >> 1 & 7, v & 1)
                                          : RegisterName(address) + (" <- " + common::text::HexText(v, 2));
    // The board's last write holds the lines before and after this write, which the module
    // compares to say what changed.
    const LineChange& change = after.lastWrite();
    // A byte written to a port the mode word made an input reaches no pin.
    if (address < 3 && change.after.driven[address] == 0)
        return Joined(text, Format("drives nothing (port %c is an input)", "ABC"[address]));
    // Written bytes that reach pins get the module's words for the change.
    return Joined(text, after.plugged().meaning(change));
}

}  // namespace

// The mask keeps any address inside the table, so 5 reads "PB".
const char* RegisterName(unsigned address) {
    static constexpr const char* kNames[] = {"PA", "PB", "PC", "control"};
    return kNames[address & 3];
}

// DIP switch and DC input indexes are shown one-based (data 0 is switch 1). Knob volts are arg
// times kKnobStep. A Module record names the module the after board has plugged.
std::string MeaningOf(const Record& r, const Board& after) {
    switch (r.kind) {
        case RecordKind::Write:
            return WriteMeaning(r, after);
        case RecordKind::Read:
            return ReadMeaning(r, after);
        case RecordKind::DipSwitch:
            return Format("DIP switch %d %s", r.data + 1, r.value ? "ON" : "off");
        case RecordKind::DcInput:
            return Format("DC input %d %s", r.data + 1, r.value ? "on" : "off");
        case RecordKind::Key:
            return Format("key %c %s", static_cast<char>(r.arg), r.value ? "down" : "up");
        case RecordKind::Knob:
            return Format("knob CH%d at %.3f V", r.data, r.arg * kKnobStep);
        case RecordKind::Module:
            return std::string(ModuleName(after.module())) + " plugged in";
        case RecordKind::Reset:
            return "power cycle: PPI to inputs, modules at power-on";
    }
    // A kind outside the listed cases yields empty text.
    return {};
}

}  // namespace board
