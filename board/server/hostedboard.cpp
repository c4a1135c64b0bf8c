/*
 * Keeps the board process's board and answers the text control protocol. RunControlCommand splits
 * a line into words, looks the first one up in kControlCommands, checks the word count and each
 * argument, and only then calls the board or the HostedBoard methods. A known name with bad
 * arguments gets its usage line, and an unknown one gets an error. Pin traffic from programs
 * passes through drive and sense, which count it and feed a running VCD recording. A recording
 * whose file stops taking writes is dropped and reported as a board warning and on stderr. State
 * answers are built from a live snapshot or from a record the history keeps.
 */
#include "hostedboard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <vector>

#include "addresses.h"
#include "controlcommands.h"
#include "filebuffer.h"
#include "supply.h"
#include "vcdtrace.h"
#include "wiring.h"

namespace board::server {

namespace {

// Pads every usage to the widest name-plus-arguments and then two more blanks, so the meanings
// line up in one column. With a widest usage of 10, a 4-character usage gets 8 blanks. The text
// ends with the modules' control names on one line.
std::string helpText() {
    std::size_t width = 0;
    for (const ControlCommand& c : kControlCommands)
        width = std::max(width, c.name.size() + 1 + c.arguments.size());
    std::string out;
    for (const ControlCommand& c : kControlCommands) {
        std::string usage(c.name);
        if (!c.arguments.empty()) usage += ' ' + std::string(c.arguments);
        out += usage + std::string(width + 2 - usage.size(), ' ') + std::string(c.meaning) + '\n';
    }
    out += "modules:";
    for (ModuleKind kind : AllModules()) out += ' ' + std::string(ControlName(kind));
    return out + '\n';
}

// Linear search by exact, case-sensitive name. Null means an unknown word, which RunControlCommand
// answers with an error naming it.
const ControlCommand* findCommand(std::string_view name) {
    for (const ControlCommand& c : kControlCommands)
        if (c.name == name) return &c;
    return nullptr;
}

// Splits on blanks, tabs and carriage returns, so a line ending in CRLF gives no trailing "\r"
// word. Runs of separators give no empty words, and an all-blank line gives none at all. The views
// point into line, which must outlive them.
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

// Only these exact spellings are accepted. Anything else is nullopt, which the caller turns into
// the command's usage line.
std::optional<bool> onOff(std::string_view w) {
    if (w == "on" || w == "1") return true;
    if (w == "off" || w == "0") return false;
    return std::nullopt;
}

// true means down, with press as its synonym. Any other word is nullopt.
std::optional<bool> downUp(std::string_view w) {
    if (w == "down" || w == "press") return true;
    if (w == "up" || w == "release") return false;
    return std::nullopt;
}

// 1..4 as index 0..3.
std::optional<int> oneToFour(std::string_view w) {
    // Only a single digit is accepted, so "01", "0" and "5" are refused. '3' gives index 2.
    if (w.size() == 1 && w[0] >= '1' && w[0] <= '4') return w[0] - '1';
    return std::nullopt;
}

// Parses a NUL-terminated copy with strtod and requires the whole word to be consumed, so "2.5V"
// is refused. The range test also refuses NaN, since every comparison with it is false. The
// 32-character cap bounds the copy.
std::optional<double> volts(std::string_view w) {
    if (w.empty() || w.size() > 32) return std::nullopt;
    const std::string text(w);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !(v >= 0.0 && v <= kSupplyVolts)) return std::nullopt;
    return v;
}

// At least two hex digits with a 0x prefix: 5 gives "0x05" and 200 gives "0xc8". snprintf
// truncates rather than overruns the small buffer.
std::string hex(unsigned v) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02x", v);
    return text;
}

// Fixed-point with the given number of decimals, so fixed(0.5, 3) is "0.500".
std::string fixed(double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// Each bit becomes a blank and then 0 or 1, so {on, off, off, on} gives " 1 0 0 1", ready to
// follow a label.
std::string bits(const std::array<bool, 4>& b) {
    std::string out;
    for (bool on : b) out += on ? " 1" : " 0";
    return out;
}

// On-time fractions of a row of lamps, comma separated.
template <std::size_t N>
std::string onFractions(const std::array<Lamp, N>& lamps) {
    std::string out;
    // The comma goes only between values, so three lamps give something like "0.250,1.000,0.000".
    for (const Lamp& lamp : lamps) out += (out.empty() ? "" : ",") + fixed(lamp.onFraction, 3);
    return out;
}

// Bytes as text: printable ASCII as it is, everything else (and the bytes in also) as \xNN.
std::string escaped(std::string_view bytes, std::string_view also = {}) {
    std::string out;
    for (char c : bytes) {
        // Each byte is judged as unsigned, so bytes above 0x7F become \xNN rather than being
        // compared as negative chars. A newline becomes \x0a.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && also.find(c) == std::string_view::npos) {
            out += c;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", u);
            out += esc;
        }
    }
    return out;
}

// LCD codes as text, quoted: the quote and the backslash escaped too.
std::string lcdText(const std::string& codes) {
    // The quote and the backslash come out as \x22 and \x5c. A quoted LCD line therefore can't end
    // early, and every backslash in it starts an escape.
    return escaped(codes, "\\\"");
}

// The state lines of s, with program as the last program connected then; accesses ends them.
std::string describeState(const HostedBoard& hosted, const Snapshot& s, const std::string& program,
                          const std::string& accesses) {
    // The lines come in a fixed order. On the segments line, each digit's eight lit flags are
    // packed into one byte with bit k for segment k, so a digit with segments 0 and 7 lit reads
    // 0x81.
    std::ostringstream o;
    o << "module " << ControlName(s.module) << (hosted.automatic ? " automatic" : " manual") << '\n';
    o << "program " << (program.empty() ? "-" : program) << '\n';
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
    // Seven rows of dots, '#' for lit and '.' for dark, followed by the seven rows of on-time
    // fractions.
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
    // Lists the labels of the keys that are down, in kKeypadLayout order, or a single "-" when
    // none is down.
    o << "keys";
    bool anyKey = false;
    for (std::size_t i = 0; i < s.keys.size(); ++i)
        if (s.keys[i]) {
            o << ' ' << kKeypadLayout[i];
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
    o << accesses << '\n';
    return o.str();
}

// The current state: a snapshot taken now, the last program connected, and the running counts of
// drives and senses as the closing line.
std::string describeState(const HostedBoard& hosted, Time now) {
    return describeState(
        hosted, hosted.board.snapshot(now), hosted.program,
        "accesses drives=" + std::to_string(hosted.drives) + " senses=" + std::to_string(hosted.senses));
}

// One line per warning the log keeps, with its time in seconds to six decimals. The answer is
// empty when there are none.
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

// Outside bytes as an answer repeats them: printable ASCII as it is, everything else as \xNN, so
// that nothing a client sent can act on the terminal that shows the answer.
std::string echo(std::string_view bytes, std::size_t most = 64) {
    // Cuts to most bytes before escaping, so a repeated word costs at most four times most
    // characters of answer.
    return escaped(bytes.substr(0, most));
}

std::string usage(const ControlCommand& c) {
    return error("usage: " + std::string(c.name) + (c.arguments.empty() ? "" : " ") +
                 std::string(c.arguments));
}

// A count of 1..most, as given.
std::optional<std::size_t> count(std::string_view w, std::size_t most) {
    // Digits only, and at most nine of them, so stoul can neither overflow nor throw. "0" and
    // anything above most are refused.
    if (w.empty() || w.size() > 9 || w.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const std::size_t n = std::stoul(std::string(w));
    if (n < 1 || n > most) return std::nullopt;
    return n;
}

// The last n records of the history as rows.
std::string describeMonitor(const HostedBoard& hosted, std::size_t n) {
    const History& h = hosted.history;
    std::string out;
    // end is one past the newest record, and the loop starts at end minus the smaller of n and the
    // kept size. Asking for 50 rows when 12 are kept lists all 12. Each row is escaped and capped
    // at 1024 bytes.
    for (std::uint64_t k = h.end() - std::min<std::uint64_t>(n, h.size()); k < h.end(); ++k)
        out += echo(h.row(k).text(), 1024) + '\n';
    return out;
}

// The state right after a record: its row, then the state lines.
std::string describeAt(const HostedBoard& hosted, std::uint64_t number) {
    const History& h = hosted.history;
    // stateAfter gives nothing for a number outside the kept range, and the error then names that
    // range. In the answer, the closing accesses line is replaced by the record's own row with its
    // leading blanks stripped.
    const auto state = h.stateAfter(number);
    if (!state)
        return error("record " + std::to_string(number) + " is not kept: the history holds " +
                     std::to_string(h.first()) + " to " + std::to_string(h.end()) + " (not included)");
    const Row row = h.row(number);
    return describeState(hosted, *state, row.program,
                         "at " + echo(row.text().substr(row.text().find_first_not_of(' ')), 1024)) +
           "ok\n";
}

// Names what a path is, for the error texts. The symbolic-link case matters because O_NOFOLLOW
// makes open fail there, and lstat then reports the link itself.
std::string fileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

// Opens a recording's file for writing, as it is (not yet emptied): only a regular file, never
// through a symbolic link at the last component, and without waiting for a reader (a FIFO would
// hold the board). -1 and why not on failure.
int openRegular(const std::string& path, std::string& why) {
    // O_NONBLOCK keeps a FIFO from stalling the open, and O_NOFOLLOW refuses a link at the last
    // component. There is no O_TRUNC: emptying waits until the caller knows the recording can
    // start. errno is saved at once because lstat may overwrite it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
    const int openError = errno;
    struct stat st {};
    if (fd < 0) {
        // The cause by what is there: a FIFO without a reader, for one, fails with "no such device".
        if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            why = "'" + echo(path, 256) + "' is " + fileKind(st.st_mode) +
                  "; a recording goes to a regular file";
        } else {
            why = "cannot write '" + echo(path, 256) + "': " + std::strerror(openError);
        }
        return -1;
    }
    // The open can still succeed on something other than a regular file, such as a FIFO that has a
    // reader, or a device. The opened descriptor is therefore checked as well, and closed if it
    // isn't a regular file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = "'" + echo(path, 256) + "' is " + fileKind(st.st_mode) + "; a recording goes to a regular file";
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// The programs stamp their accesses with the monotonic clock, which is the steady clock here.
HostedBoard::HostedBoard()
    : HostedBoard(std::chrono::duration_cast<Time>(std::chrono::steady_clock::now().time_since_epoch())) {}

// The name and the connection go into the history whether or not selection is automatic. Only
// automatic selection plugs in the module mapped to the name, and a name without a module leaves
// the board as it is.
void HostedBoard::programConnected(const std::string& name, Time t) {
    program = name;
    history.programConnected(name, t);
    if (!automatic) return;
    if (const auto kind = ModuleForProgram(name)) board.select(*kind, t);
}

// nullopt turns automatic selection back on and at once selects the last program's module, if its
// name maps to one. Otherwise the current module stays plugged in.
void HostedBoard::chooseModule(std::optional<ModuleKind> kind, Time t) {
    automatic = !kind;
    if (kind) {
        board.select(*kind, t);
    } else if (const auto followed = ModuleForProgram(program)) {
        board.select(*followed, t);
    }
}

void HostedBoard::reset(Time t) {
    // The module is read before the reset and selected again after it at time t, so a power cycle
    // keeps whatever module was plugged in.
    const ModuleKind plugged = board.module();
    board.reset();
    board.select(plugged, t);
}

// The stream writes through sink, and recorder writes into stream. Members are destroyed in
// reverse order (recorder, then stream, then sink), so each is gone before whatever it writes
// into.
struct HostedBoard::Recording {
    std::string path;
    std::unique_ptr<boardlink::FileBuffer> sink;
    std::ostream stream{nullptr};
    std::unique_ptr<boardlink::VcdRecorder> recorder;  // flushes into the stream as it goes

    std::string failure() const {
        // Reads the error number saved in the sink. It is only meaningful once sink->error() is
        // non-zero.
        return "recording to '" + echo(path, 256) +
               "' stopped: cannot write: " + std::strerror(sink->error());
    }
};

namespace {

// What went wrong with a recording, where nobody asked: on the board and on stderr.
void Report(HostedBoard& hosted, Time t, const std::string& why) {
    // The same text goes to stderr and, at time t, into the board's warnings, where the state
    // answer and the window show it.
    std::fprintf(stderr, "vantix-board: %s\n", why.c_str());
    hosted.board.addWarning(t, why);
}

// A recording whose file took no more ends, and says so.
void StopOnWriteError(HostedBoard& hosted, Time t) {
    // Runs after each recorded drive or sense, so a recording must exist. The message is built
    // before the reset because failure() reads the sink that the reset destroys.
    if (!hosted.recording->sink->error()) return;
    const std::string why = hosted.recording->failure();
    hosted.recording.reset();
    Report(hosted, t, why);
}

}  // namespace

void HostedBoard::drive(const PcPins& p, Time t) {
    // The counts and the latest pins are updated before the board sees the change. The kept pins
    // are the starting levels of the next recording.
    ++drives;
    pins = p;
    board.drive(p, t);
    if (recording) {
        recording->recorder->drive(p, t);
        StopOnWriteError(*this, t);
    }
}

BoardPins HostedBoard::sense(Time t) {
    ++senses;
    const BoardPins out = board.sense(t);
    if (recording) {
        // The levels the board answered are the ones recorded, so the waveform holds exactly what
        // the program read.
        recording->recorder->sense(out, t);
        StopOnWriteError(*this, t);
    }
    return out;
}

std::string HostedBoard::startRecording(const std::string& path, Time t) {
    // The board process writes it, from its own working directory: a relative name would surprise.
    if (path.empty() || path[0] != '/') return "give the recording's full path";
    if (!boardlink::IsVcdFileName(path)) return "a recording is a .vcd file";
    // Control bytes, DEL included, are refused before anything is opened.
    if (std::any_of(path.begin(), path.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        return "a recording's path holds no control characters";
    std::string why;
    // The file is opened but not yet emptied, so a failure here leaves any running recording
    // untouched.
    const int fd = openRegular(path, why);
    if (fd < 0) return why;
    auto r = std::make_unique<Recording>();
    r->path = path;
    r->sink = std::make_unique<boardlink::FileBuffer>();
    r->sink->attach(fd);
    r->stream.rdbuf(r->sink.get());
    // The save file's name is derived from the recording's path, and it is opened under the same
    // rules.
    const std::string saveName = boardlink::GtkwaveSaveName(path);
    const int saveFd = openRegular(saveName, why);
    if (saveFd < 0) return why;
    boardlink::FileBuffer saveSink;
    saveSink.attach(saveFd);
    // The running recording ends only once the new one can start, so that a refused name changes
    // nothing, and before the files are emptied: they may be its own.
    if (const std::string old = stopRecording(t); !old.empty()) Report(*this, t, old);
    // From here on a failure leaves no recording running, since the old one has already ended.
    if (::ftruncate(fd, 0) != 0 || ::ftruncate(saveFd, 0) != 0)
        return "cannot write '" + echo(path, 256) + "': " + std::strerror(errno);
    // The save file is written through a FileBuffer that lives only in this call. Its write error
    // is read after the flush, once the data has reached the file.
    std::ostream save(&saveSink);
    boardlink::WriteGtkwaveSave(save, path);
    save.flush();
    if (saveSink.error())
        return "cannot write '" + echo(saveName, 256) + "': " + std::strerror(saveSink.error());
    // The PPI's input bits start at the levels the module drives now, not at what a program last read.
    r->recorder = std::make_unique<boardlink::VcdRecorder>(r->stream, t, "recorded by vantix-board", pins,
                                                           &board.ppi(), board.snapshot(t).ports);
    // The header is flushed at once, so a write error shows before the recording is installed.
    // Only then does recording take r.
    r->stream.flush();
    if (r->sink->error()) return r->failure();
    recording = std::move(r);
    return {};
}

std::string HostedBoard::stopRecording(Time t) {
    if (!recording) return {};
    // finish writes the end of the waveform at t. The write error is read before the reset
    // destroys the sink. An empty answer means either no error or no recording at all.
    recording->recorder->finish(t);
    const std::string why = recording->sink->error() ? recording->failure() : std::string();
    recording.reset();
    return why;
}

std::string RunControlCommand(std::string_view line, HostedBoard& hosted, Time now) {
    // Each command is matched by name and word count together. A known name with the wrong count,
    // or with bad arguments, reaches its usage line at the end.
    const std::vector<std::string_view> w = words(line);
    if (w.empty()) return error("empty command");
    const ControlCommand* known = findCommand(w[0]);
    if (!known) return error("unknown command '" + echo(w[0], 32) + "'; see help");
    const std::string_view command = w[0];
    const std::size_t n = w.size();
    // Both arguments are parsed before either setter runs, so a bad index or level leaves the
    // board as it was. "dip 2 on" sets index 1.
    if ((command == "dip" || command == "dcin") && n == 3) {
        const auto index = oneToFour(w[1]);
        const auto on = onOff(w[2]);
        if (!index || !on) return usage(*known);
        if (command == "dip")
            hosted.board.setDipSwitch(*index, *on, now);
        else
            hosted.board.setDcInput(*index, *on, now);
        return "ok\n";
    }
    if (command == "key" && n == 3) {
        const auto down = downUp(w[2]);
        // A key must be one character, and setKey's false answer for a character it refuses is
        // turned into usage.
        if (w[1].size() != 1 || !down || !hosted.board.setKey(w[1][0], *down, now)) return usage(*known);
        return "ok\n";
    }
    if (command == "knob" && n == 3) {
        const auto v = volts(w[2]);
        // The channel is "0" or "1", turned into 0 or 1 by subtracting '0'. The volts are limited
        // to 0 through kSupplyVolts.
        if ((w[1] != "0" && w[1] != "1") || !v) return usage(*known);
        hosted.board.setKnob(w[1][0] - '0', *v, now);
        return "ok\n";
    }
    if (command == "module" && n == 2) {
        // "auto" is checked before the module names, so it can't be read as one.
        if (w[1] == "auto") {
            hosted.chooseModule(std::nullopt, now);
            return "ok\n";
        }
        const auto kind = ModuleForControlName(w[1]);
        if (!kind) return error("no module '" + echo(w[1], 32) + "'; see help");
        hosted.chooseModule(*kind, now);
        return "ok\n";
    }
    if (command == "record" && n == 2) {
        // The word "stop" is taken as the command, never as a file name. Any other word goes to
        // startRecording, whose checks refuse relative paths.
        const std::string why =
            w[1] == "stop" ? hosted.stopRecording(now) : hosted.startRecording(std::string(w[1]), now);
        return why.empty() ? "ok\n" : error(why);
    }
    if (command == "monitor" && n <= 2) {
        // Without an argument, 20 rows are shown. With one, the count must lie between 1 and
        // kMonitorMost.
        const auto rows = n == 2 ? count(w[1], kMonitorMost) : std::optional<std::size_t>(20);
        if (!rows) return usage(*known);
        return describeMonitor(hosted, *rows) + "ok\n";
    }
    if (command == "at" && n == 3 && w[1] == "record") {
        const std::string digits(w[2]);
        // At most 19 digits keeps the number below 10^19, which fits in 64 bits, so stoull can't
        // overflow.
        if (digits.empty() || digits.size() > 19 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            return usage(*known);
        return describeAt(hosted, std::stoull(digits));
    }
    if (command == "at" && n == 2) {
        const std::string text(w[1]);
        char* end = nullptr;
        // A word over 32 characters leaves end null, so the check below fails. strtod must consume
        // the whole word, and the range test refuses NaN, negative values and anything from 1e12
        // ms up. For example, "12.5" asks for the last record at or before 12.5 ms, converted to
        // Time.
        const double ms = text.size() <= 32 ? std::strtod(text.c_str(), &end) : -1.0;
        if (end != text.c_str() + text.size() || !(ms >= 0.0 && ms < 1e12)) return usage(*known);
        const auto number = hosted.history.lastAtOrBeforeSinceConnect(
            std::chrono::duration_cast<Time>(std::chrono::duration<double, std::milli>(ms)));
        if (!number) return error("no operation kept at or before " + echo(w[1], 32) + " ms");
        return describeAt(hosted, *number);
    }
    if (command == "open" && n == 2 && w[1] == "lpt2") {
        // openBoard is an optional callback, and without one the command is refused. Only the word
        // lpt2 is accepted as its argument.
        if (!hosted.openBoard) return error("this board process cannot open another board");
        const std::string why = hosted.openBoard(boardlink::Lpt2Address);
        return why.empty() ? "ok\n" : error(why);
    }
    // Commands that take no arguments are tried only on a one-word line, so "state x" gets the
    // usage line.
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
        if (command == "help") return helpText() + "ok\n";
    }
    // Every known command whose words matched none of the cases above ends here.
    return usage(*known);
}

}  // namespace board::server
