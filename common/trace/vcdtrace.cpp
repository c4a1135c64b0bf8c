#include "common/trace/vcdtrace.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

namespace boardlink {

namespace {

constexpr std::uint8_t kBoardReleased = 0x0F;   // the board pulls no control line low
constexpr std::uint8_t kStatusReleased = 0xF8;  // status pins high: no board, or the board not reading

enum class Group { Data, Control, Status, PortA, PortB, PortC };

struct Wire {
    Group group;
    int bit;
    std::string name;
};

std::vector<Wire> Wires() {
    std::vector<Wire> wires;
    for (int b = 0; b < 8; ++b) wires.push_back({Group::Data, b, "d" + std::to_string(b)});
    const char* control[] = {"nstrobe", "nautofd", "ninit", "nselectin"};
    for (int b = 0; b < 4; ++b) wires.push_back({Group::Control, b, control[b]});
    const char* status[] = {"nerror", "select", "paperout", "nack", "busy"};
    for (int b = 3; b < 8; ++b) wires.push_back({Group::Status, b, status[b - 3]});
    const Group ports[] = {Group::PortA, Group::PortB, Group::PortC};
    const char* prefix[] = {"pa", "pb", "pc"};
    for (int p = 0; p < 3; ++p) {
        for (int b = 0; b < 8; ++b) wires.push_back({ports[p], b, prefix[p] + std::to_string(b)});
    }
    return wires;
}

const std::vector<Wire>& AllWires() {
    static const std::vector<Wire> wires = Wires();
    return wires;
}

bool IsPpiWire(const Wire& w) {
    return w.group >= Group::PortA;
}

// The identifier code of wire k: one letter, so that no reader takes it for a command ($) or a time (#).
char Code(std::size_t k) {
    return static_cast<char>(k < 26 ? 'A' + k : 'a' + (k - 26));
}

bool Level(const VcdLevels& l, const Wire& w) {
    std::uint8_t byte = 0;
    switch (w.group) {
        case Group::Data:
            byte = l.data;
            break;
        case Group::Control:
            byte = l.control;
            break;
        case Group::Status:
            byte = l.status;
            break;
        case Group::PortA:
            byte = l.ppi[0];
            break;
        case Group::PortB:
            byte = l.ppi[1];
            break;
        case Group::PortC:
            byte = l.ppi[2];
            break;
    }
    return (byte >> w.bit) & 1;
}

std::int64_t Micros(board::Time t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t).count();
}

}  // namespace

VcdRecorder::VcdRecorder(std::ostream& sink, board::Time start, std::string_view comment,
                         const board::PcPins& pins, const board::Ppi8255* ppi,
                         const std::array<std::uint8_t, 3>& inputs)
    : sink_(sink), start_(start), boardControl_(kBoardReleased), status_(kStatusReleased), inputs_(inputs) {
    if (ppi) ppi_ = *ppi;
    // The decoder starts idle, its strobes up: the PC's present levels are no write.
    decoder_.drive(pins);
    shown_ = current();
    sink_ << "$version vantix VCD trace $end\n";
    if (!comment.empty()) sink_ << "$comment " << comment << " $end\n";
    sink_ << "$timescale 1us $end\n$scope module vantix $end\n$scope module lpt $end\n";
    bool inPpi = false;
    for (std::size_t k = 0; k < AllWires().size(); ++k) {
        const Wire& w = AllWires()[k];
        if (IsPpiWire(w) && !inPpi) {
            sink_ << "$upscope $end\n$scope module ppi $end\n";
            inPpi = true;
        }
        sink_ << "$var wire 1 " << Code(k) << ' ' << w.name << " $end\n";
    }
    sink_ << "$upscope $end\n$upscope $end\n$enddefinitions $end\n#0\n";
    for (std::size_t k = 0; k < AllWires().size(); ++k)
        sink_ << Level(shown_, AllWires()[k]) << Code(k) << '\n';
}

VcdRecorder::~VcdRecorder() {
    sink_.flush();
}

void VcdRecorder::finish(board::Time t) {
    const std::int64_t us = Micros(t - start_);
    if (us > lastUs_) {
        sink_ << '#' << us << '\n';
        lastUs_ = us;
    }
    sink_.flush();
}

void VcdRecorder::drive(const board::PcPins& pins, board::Time t) {
    if (decoder_.drive(pins)) {
        // As the board takes the byte: in a read cycle its PPI drives the control lines too, and
        // here nothing drives the PPI's port pins.
        const board::BoardPins own = decoder_.sense(ppi_.read(decoder_.address(), {0xFF, 0xFF, 0xFF}));
        ppi_.write(decoder_.address(), decoder_.writeData(own.control));
    }
    // Out of a read cycle the board lets go of the cable.
    if (!decoder_.reading()) {
        boardControl_ = kBoardReleased;
        status_ = kStatusReleased;
    }
    record(t);
}

void VcdRecorder::sense(const board::BoardPins& pins, board::Time t) {
    boardControl_ = pins.control & 0x0F;
    status_ = pins.status & 0xF8;
    learnInputs(0xFF);
    record(t);
}

void VcdRecorder::senseStatus(std::uint8_t pins, board::Time t) {
    status_ = pins & 0xF8;
    learnInputs(0xF0);
    record(t);
}

void VcdRecorder::senseControl(std::uint8_t levels, board::Time t) {
    // A line reads low where either side pulls it; the PC's own drive is known, the rest is the board's.
    boardControl_ = levels & 0x0F;
    learnInputs(0x0F);
    record(t);
}

void VcdRecorder::learnInputs(std::uint8_t nibbles) {
    const unsigned address = decoder_.address();
    if (!decoder_.reading() || address > board::Ppi8255::C) return;
    // The selected register's D0..D3 on the control lines, D4..D6 on pins 13, 12, 10, D7 inverted on pin 11.
    const std::uint8_t low = decoder_.pins().control & boardControl_ & 0x0F;
    const std::uint8_t high = static_cast<std::uint8_t>((status_ & 0x70) | (~status_ & 0x80));
    const auto port = static_cast<board::Ppi8255::Port>(address);
    const auto mask = static_cast<std::uint8_t>(nibbles & ~ppi_.outputMask(port));
    inputs_[address] = static_cast<std::uint8_t>((inputs_[address] & ~mask) | ((low | high) & mask));
}

VcdLevels VcdRecorder::current() const {
    VcdLevels now;
    now.data = decoder_.pins().data;
    now.control = decoder_.pins().control & boardControl_;
    now.status = status_;
    for (int p = 0; p < 3; ++p) {
        const auto port = static_cast<board::Ppi8255::Port>(p);
        const std::uint8_t driven = ppi_.outputMask(port);
        now.ppi[p] = static_cast<std::uint8_t>((ppi_.latch(port) & driven) | (inputs_[p] & ~driven));
    }
    return now;
}

void VcdRecorder::record(board::Time t) {
    const VcdLevels now = current();
    if (now == shown_) return;
    // Each change keeps a microsecond of its own, even when the accesses came faster.
    lastUs_ = std::max(Micros(t - start_), lastUs_ + 1);
    sink_ << '#' << lastUs_ << '\n';
    for (std::size_t k = 0; k < AllWires().size(); ++k) {
        const bool level = Level(now, AllWires()[k]);
        if (level != Level(shown_, AllWires()[k])) sink_ << level << Code(k) << '\n';
    }
    shown_ = now;
}

bool IsVcdFileName(std::string_view name) {
    constexpr std::string_view kExtension = ".vcd";
    if (name.size() <= kExtension.size()) return false;
    const std::string_view tail = name.substr(name.size() - kExtension.size());
    return std::equal(tail.begin(), tail.end(), kExtension.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::string GtkwaveSaveName(std::string_view vcdName) {
    std::string name(vcdName);
    if (IsVcdFileName(name)) name.resize(name.size() - 4);
    return name + ".gtkw";
}

void WriteGtkwaveSave(std::ostream& sink, std::string_view vcdPath) {
    // Flags: 0x22 hexadecimal, 0x28 binary (both right-justified); groups open with 0x800200 and
    // close with 0x1000200.
    const auto bus = [&](const char* scope, const std::string& name) {
        sink << "#{vantix." << scope << '.' << name << "[7:0]}";
        for (int b = 7; b >= 0; --b) sink << " vantix." << scope << '.' << name << b;
        sink << '\n';
    };
    sink << "[*] VANTIX-5 printer port and PPI\n";
    sink << "[dumpfile] \"" << vcdPath << "\"\n";
    sink << "[timestart] 0\n";
    // The bus cycle's own lines under their roles on the board.
    sink << "@800200\n-bus cycle\n@28\n";
    sink << "+{a0 (d0)} vantix.lpt.d0\n+{a1 (d1)} vantix.lpt.d1\n";
    sink << "+{/rd (d2)} vantix.lpt.d2\n+{/wr (d3)} vantix.lpt.d3\n";
    sink << "@1000200\n-bus cycle\n";
    sink << "@800200\n-printer port\n@22\n";
    bus("lpt", "d");
    sink << "@28\n";
    for (const Wire& w : AllWires()) {
        if (w.group == Group::Control || w.group == Group::Status) sink << "vantix.lpt." << w.name << '\n';
    }
    sink << "@1000200\n-printer port\n";
    sink << "@800200\n-ppi\n@22\n";
    for (const char* port : {"pa", "pb", "pc"}) bus("ppi", port);
    sink << "@1000200\n-ppi\n";
    // Port C bit by bit: the serial converter and the keypad live there.
    sink << "@800200\n-port c bits\n@28\n";
    for (int b = 0; b < 8; ++b) sink << "vantix.ppi.pc" << b << '\n';
    sink << "@1000200\n-port c bits\n";
}

}  // namespace boardlink
