#include "hostedboard.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "vcdtrace.h"

namespace board::server {

namespace {

constexpr std::string_view kKeyLayout = "123456789A0B";  // by position, row * 3 + column
constexpr std::string_view kProgramSuffix = "-demo";
constexpr double kKnobMaxVolts = 5.0;

const char* kHelp =
    "dip <1..4> on|off\n"
    "dcin <1..4> on|off\n"
    "key <0..9|A|B> down|up\n"
    "knob <0|1> <volts 0..5>\n"
    "module auto|<name>  (led ssrac relay dac segment dotled lcd dipsw dcin scankey adc0832 onoff motorctl "
    "stepping speaker)\n"
    "reset\n"
    "state\n"
    "warnings\n"
    "clear-warnings\n"
    "record </full/path.vcd>|stop\n";

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<bool> onOff(std::string_view w) {
    if (w == "on" || w == "1") return true;
    if (w == "off" || w == "0") return false;
    return std::nullopt;
}

std::optional<bool> downUp(std::string_view w) {
    if (w == "down" || w == "press") return true;
    if (w == "up" || w == "release") return false;
    return std::nullopt;
}

// 1..4 as index 0..3.
std::optional<int> oneToFour(std::string_view w) {
    if (w.size() == 1 && w[0] >= '1' && w[0] <= '4') return w[0] - '1';
    return std::nullopt;
}

std::optional<double> volts(std::string_view w) {
    if (w.empty() || w.size() > 32) return std::nullopt;
    const std::string text(w);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !(v >= 0.0 && v <= kKnobMaxVolts)) return std::nullopt;
    return v;
}

std::string hex(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", v);
    return text;
}

std::string fixed(double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

std::string bits(const std::array<bool, 4>& b) {
    std::string out;
    for (bool on : b) out += on ? " 1" : " 0";
    return out;
}

// On-time fractions of a row of lamps, comma separated.
template <std::size_t N>
std::string onFractions(const std::array<Lamp, N>& lamps) {
    std::string out;
    for (const Lamp& lamp : lamps) out += (out.empty() ? "" : ",") + fixed(lamp.onFraction, 3);
    return out;
}

// LCD codes as text: printable ASCII as it is, everything else as \xNN.
std::string lcdText(const std::string& codes) {
    std::string out;
    for (char c : codes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && c != '\\' && c != '"') {
            out += c;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", u);
            out += esc;
        }
    }
    return out;
}

std::string describeState(const HostedBoard& hosted, Time now) {
    const Snapshot s = hosted.board.snapshot(now);
    std::ostringstream o;
    o << "module " << ControlName(s.module) << (hosted.automatic ? " automatic" : " manual") << '\n';
    o << "program " << (hosted.program.empty() ? "-" : hosted.program) << '\n';
    o << "ppi mode=" << hex(s.modeWord) << " pa=" << hex(s.ports[0]) << " pb=" << hex(s.ports[1])
      << " pc=" << hex(s.ports[2]) << '\n';
    o << "leds " << hex(s.leds) << '\n';
    o << "ssr" << bits(s.switches) << '\n';
    o << "relay " << (s.relay ? 1 : 0) << '\n';
    o << "dac " << static_cast<unsigned>(s.dacCode) << ' ' << fixed(s.dacVolts, 3) << '\n';
    // Lit as a person reads the scanned displays; the on-time fractions say how bright.
    o << "segments";
    for (const auto& digit : s.segments) {
        unsigned lit = 0;
        for (int k = 0; k < 8; ++k)
            if (digit[k].lit) lit |= 1u << k;
        o << ' ' << hex(lit);
    }
    o << '\n';
    o << "segments-on";
    for (const auto& digit : s.segments) o << ' ' << onFractions(digit);
    o << '\n';
    for (int row = 0; row < 7; ++row) {
        o << "dots " << row << ' ';
        for (const Lamp& dot : s.dots[row]) o << (dot.lit ? '#' : '.');
        o << '\n';
    }
    for (int row = 0; row < 7; ++row) o << "dots-on " << row << ' ' << onFractions(s.dots[row]) << '\n';
    o << "lcd display=" << (s.lcd.displayOn ? 1 : 0) << " cursor=" << (s.lcd.cursorOn ? 1 : 0)
      << " blink=" << (s.lcd.blinkOn ? 1 : 0) << " at=" << s.lcd.cursorLine << ',' << s.lcd.cursorColumn
      << '\n';
    for (int line = 0; line < 2; ++line)
        o << "lcd " << line + 1 << " \"" << lcdText(s.lcd.lines[line]) << "\"\n";
    o << "dip" << bits(s.dipSwitches) << '\n';
    o << "dcin" << bits(s.dcInputs) << '\n';
    o << "keys";
    bool anyKey = false;
    for (std::size_t i = 0; i < s.keys.size(); ++i)
        if (s.keys[i]) {
            o << ' ' << kKeyLayout[i];
            anyKey = true;
        }
    o << (anyKey ? "" : " -") << '\n';
    o << "knobs " << fixed(s.knobs[0], 3) << ' ' << fixed(s.knobs[1], 3) << '\n';
    o << "motor drive=" << s.motor.drive << " speed=" << fixed(s.motor.speed, 3) << '\n';
    o << "stepper phases=" << hex(s.stepper.phases) << " position=" << s.stepper.position
      << " angle=" << fixed(s.stepper.angle, 1) << " steps=" << s.stepper.steps
      << " invalid=" << (s.stepper.invalid ? 1 : 0) << " rate=" << fixed(s.stepper.stepRateHz, 1)
      << (s.stepper.halfSteps ? " half-steps/s" : " steps/s") << '\n';
    o << "speaker level=" << (s.speaker.level ? 1 : 0) << " frequency=" << fixed(s.speaker.frequencyHz, 1)
      << '\n';
    o << "warnings " << s.warningTotal << '\n';
    o << "accesses drives=" << hosted.drives << " senses=" << hosted.senses << '\n';
    return o.str();
}

std::string describeWarnings(const HostedBoard& hosted) {
    std::string out;
    for (const Warning& w : hosted.board.warnings().recent()) {
        out += fixed(std::chrono::duration<double>(w.time).count(), 6) + ' ' + w.text;
        out += '\n';
    }
    return out;
}

std::string error(std::string why) {
    return "error " + why + '\n';
}

}  // namespace

// The programs stamp their accesses with the monotonic clock, which is the steady clock here.
HostedBoard::HostedBoard()
    : HostedBoard(std::chrono::duration_cast<Time>(std::chrono::steady_clock::now().time_since_epoch())) {}

void HostedBoard::programConnected(const std::string& name, Time t) {
    program = name;
    if (!automatic) return;
    if (const auto kind = ModuleForProgram(name)) board.select(*kind, t);
}

void HostedBoard::chooseModule(std::optional<ModuleKind> kind, Time t) {
    automatic = !kind;
    if (kind) {
        board.select(*kind, t);
    } else if (const auto followed = ModuleForProgram(program)) {
        board.select(*followed, t);
    }
}

void HostedBoard::reset(Time t) {
    const ModuleKind plugged = board.module();
    board.reset();
    board.select(plugged, t);
}

struct HostedBoard::Recording {
    std::ofstream file;
    std::unique_ptr<boardlink::VcdRecorder> recorder;
};

void HostedBoard::drive(const PcPins& pins, Time t) {
    ++drives;
    board.drive(pins, t);
    if (recording) recording->recorder->drive(pins, t);
}

BoardPins HostedBoard::sense(Time t) {
    ++senses;
    const BoardPins pins = board.sense(t);
    if (recording) recording->recorder->sense(pins, t);
    return pins;
}

std::string HostedBoard::startRecording(const std::string& path, Time t) {
    // The board process writes it, from its own working directory: a relative name would surprise.
    if (path.empty() || path[0] != '/') return "give the recording's full path";
    if (!boardlink::IsVcdFileName(path)) return "a recording is a .vcd file";
    stopRecording(t);
    auto r = std::make_shared<Recording>();
    r->file.open(path, std::ios::out | std::ios::trunc);
    if (!r->file) return "cannot write '" + path + "'";
    std::ofstream save(boardlink::GtkwaveSaveName(path), std::ios::out | std::ios::trunc);
    boardlink::WriteGtkwaveSave(save, path);
    r->recorder = std::make_unique<boardlink::VcdRecorder>(r->file, t, "recorded by vantix-board", PcPins{},
                                                           &board.ppi());
    recording = std::move(r);
    return {};
}

void HostedBoard::stopRecording(Time t) {
    if (!recording) return;
    recording->recorder->finish(t);
    recording.reset();
}

std::string ControlName(ModuleKind kind) {
    for (std::string_view program :
         {"led", "ssrac", "relay", "dac", "segment", "dotled", "lcd", "dipsw", "dcin", "scankey", "adc0832",
          "onoff", "motorctl", "stepping", "speaker"}) {
        if (ModuleForProgram(std::string(program) + std::string(kProgramSuffix)) == kind)
            return std::string(program);
    }
    return "?";
}

std::string RunControlCommand(std::string_view line, HostedBoard& hosted, Time now) {
    const std::vector<std::string_view> w = words(line);
    if (w.empty()) return error("empty command");
    const std::string_view command = w[0];
    const std::size_t n = w.size();
    if ((command == "dip" || command == "dcin") && n == 3) {
        const auto index = oneToFour(w[1]);
        const auto on = onOff(w[2]);
        if (!index || !on) return error("usage: " + std::string(command) + " <1..4> on|off");
        if (command == "dip")
            hosted.board.setDipSwitch(*index, *on);
        else
            hosted.board.setDcInput(*index, *on);
        return "ok\n";
    }
    if (command == "key" && n == 3) {
        const auto down = downUp(w[2]);
        if (w[1].size() != 1 || !down || !hosted.board.setKey(w[1][0], *down))
            return error("usage: key <0..9|A|B> down|up");
        return "ok\n";
    }
    if (command == "knob" && n == 3) {
        const auto v = volts(w[2]);
        if ((w[1] != "0" && w[1] != "1") || !v) return error("usage: knob <0|1> <volts 0..5>");
        hosted.board.setKnob(w[1][0] - '0', *v);
        return "ok\n";
    }
    if (command == "module" && n == 2) {
        if (w[1] == "auto") {
            hosted.chooseModule(std::nullopt, now);
            return "ok\n";
        }
        const auto kind = ModuleForProgram(std::string(w[1]) + std::string(kProgramSuffix));
        if (!kind) return error("no module '" + std::string(w[1].substr(0, 32)) + "'; see help");
        hosted.chooseModule(*kind, now);
        return "ok\n";
    }
    if (command == "record" && n == 2) {
        if (w[1] == "stop") {
            hosted.stopRecording(now);
            return "ok\n";
        }
        const std::string why = hosted.startRecording(std::string(w[1]), now);
        return why.empty() ? "ok\n" : error(why);
    }
    if (n == 1) {
        if (command == "reset") {
            hosted.reset(now);
            return "ok\n";
        }
        if (command == "state") return describeState(hosted, now) + "ok\n";
        if (command == "warnings") return describeWarnings(hosted) + "ok\n";
        if (command == "clear-warnings") {
            hosted.board.clearWarnings();
            return "ok\n";
        }
        if (command == "help") return std::string(kHelp) + "ok\n";
    }
    return error("unknown command or wrong arguments: '" + std::string(line.substr(0, 64)) + "'; see help");
}

}  // namespace board::server
