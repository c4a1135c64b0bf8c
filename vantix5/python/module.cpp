// vantix5._vantix5: the board library in Python, under the package vantix5 (vantix5/__init__.py),
// which adds the enums Port and StepMode and open() with its signature. Names as in C++, in
// Python's style; setup failures are exceptions (ValueError for an argument out of range,
// vantix5.Error for a board that cannot be opened); a bus operation never fails. A port or a step
// mode comes as its text: the package's enums are texts too.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include <vantix5/vantix5.h>

#include "common/text/hextext.h"

namespace py = pybind11;

namespace {

// Only a single letter matches, in either case; "AB" or " a" raises ValueError.
vantix5::Port PortNamed(const std::string& name) {
    if (name == "A" || name == "a") return vantix5::Port::A;
    if (name == "B" || name == "b") return vantix5::Port::B;
    if (name == "C" || name == "c") return vantix5::Port::C;
    throw py::value_error("'" + name + "' is not a port (A, B or C)");
}

// Takes a long long so a Python int past 8 bits reaches this check instead of being cut down; -1
// and 256 both raise ValueError, naming what was given.
std::uint8_t Byte(long long value, const char* what) {
    if (value < 0 || value > 255)
        throw py::value_error(std::string(what) + " is a byte, 0 to 255, not " + std::to_string(value));
    return static_cast<std::uint8_t>(value);
}

// Only the lower-case words match; "Wave" raises ValueError.
vantix5::StepMode StepModeNamed(const std::string& name) {
    if (name == "wave") return vantix5::StepMode::Wave;
    if (name == "half") return vantix5::StepMode::Half;
    if (name == "full") return vantix5::StepMode::Full;
    throw py::value_error("'" + name + "' is not a step mode (wave, half or full)");
}

// A real port as a program may give it: a base as a number (0x378) or any of the words the
// command line takes ("auto", "/dev/parport1", "0x3bc", "none").
using PortValue = std::variant<long long, std::string>;
// A text goes through unchanged, and the Board setup judges it; a number is checked here and
// turned into hex text by HexText, so both forms reach Options as strings.
std::string PortText(const PortValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    const long long base = std::get<long long>(value);
    if (base <= 0 || base > 0xFFFD)
        throw py::value_error("a port base is 0x1 to 0xfffd, not " + std::to_string(base));
    return common::text::HexText(static_cast<unsigned>(base), 1);
}

// The script's file name, as the board window shows the program; "python3" for an interactive session.
std::string ScriptName() {
    // sys.argv is read at each open, so a name set in sys.argv before the call is used.
    const py::list argv = py::module_::import("sys").attr("argv");
    const std::string first = argv.empty() ? std::string() : py::str(argv[0]).cast<std::string>();
    // With no '/', find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is kept;
    // "/tmp/demo/blink.py" gives "blink.py".
    const std::string base = first.substr(first.find_last_of('/') + 1);
    // An empty argv, an empty first entry, a path ending in '/' or the "-c" of python3 -c all give
    // "python3".
    return base.empty() || base == "-c" ? std::string("python3") : base;
}

// Each argument left as None becomes the empty string that Options reads as "as the settings say";
// lpt and delay pass unchecked, and the Board constructor's ArgumentError reaches Python as
// ValueError.
std::unique_ptr<vantix5::Board> Open(const std::optional<std::string>& backend,
                                     const std::optional<std::string>& trace, int lpt, int delay,
                                     const std::optional<std::string>& name,
                                     const std::optional<PortValue>& lpt1Base,
                                     const std::optional<PortValue>& lpt2Base, bool runWithoutBoard,
                                     const std::optional<std::string>& module, bool verbose) {
    vantix5::Options options;
    options.runWithoutBoard = runWithoutBoard;
    options.module = module.value_or("");
    options.verbose = verbose;
    options.backend = backend.value_or("");
    options.trace = trace.value_or("");
    options.lpt = lpt;
    options.delayMs = delay;
    // ScriptName is called only when no name is given, so an explicit name never imports sys.
    options.name = name ? *name : ScriptName();
    options.lpt1Base = lpt1Base ? PortText(*lpt1Base) : "";
    options.lpt2Base = lpt2Base ? PortText(*lpt2Base) : "";
    // A unique_ptr is pybind11's default holder, so the move-only Board is held without a copy.
    return std::make_unique<vantix5::Board>(options);
}

// Whether Ctrl-C was pressed: Python's own handler runs (in the main thread) and raises
// KeyboardInterrupt, which the interrupted call then answers with.
bool CtrlC() {
    // The check can run in a library sleep when no interpreter is running; it then answers false
    // instead of taking the GIL.
    if (!Py_IsInitialized()) return false;
    // The sleeping call runs with the GIL released, so it must be taken back before Python's
    // signal handlers can run.
    py::gil_scoped_acquire gil;
    // A handler that raises, such as KeyboardInterrupt, leaves its exception set and makes this
    // true; the translator below then keeps that exception.
    return PyErr_CheckSignals() != 0;
}

// 86,400,000 ms, one day, fits in a 32-bit unsigned, so the cast in sleep cannot wrap.
constexpr long long kLongestSleepMs = 24LL * 60 * 60 * 1000;

}  // namespace

PYBIND11_MODULE(_vantix5, m) {
    m.doc() = R"(The VANTIX-5 trainer board from Python.

    import vantix5
    with vantix5.open() as board:            # the virtual board; its window opens if none runs
        board.mode(vantix5.MODE_ALL_OUTPUTS)
        board.write("A", 0x08)               # LED 3 on

Every bus operation is one cycle on the printer port and never fails: a write where no board
answers is lost. Only opening a board (and an argument out of its range) raises.)";

    // Ctrl-C reaches a call that sleeps without the interpreter: asked every 20 ms or so.
    vantix5::SetInterruptCheck(CtrlC);

    // The classes are the package's: vantix5.Error, vantix5.Board in messages and signatures.
    static py::exception<vantix5::Error> error(m, "Error", PyExc_RuntimeError);
    // Makes the class print as vantix5.Error, not vantix5._vantix5.Error.
    error.attr("__module__") = "vantix5";
    error.doc() = "A board that cannot be opened: the backend, the trace file, a board open already.";
    // The order of the catches matters: Interrupted and ArgumentError derive from Error, so with
    // Error caught first both would come out as vantix5.Error; exceptions of other types leave
    // this translator and go on to pybind11's own.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            // A null exception pointer sets nothing.
            if (p) std::rethrow_exception(p);
        } catch (const vantix5::Interrupted&) {
            // Ctrl-C's KeyboardInterrupt was raised while the call slept; it is the call's answer.
            if (!PyErr_Occurred()) PyErr_SetNone(PyExc_KeyboardInterrupt);
        } catch (const vantix5::ArgumentError& e) {
            // This is also the path for an operation on a closed board, which gives ValueError as
            // a closed file does.
            PyErr_SetString(PyExc_ValueError, e.what());
        } catch (const vantix5::Error& e) {
            // Sets the registered vantix5.Error with the C++ message.
            error(e.what());
        }
    });

    // VANTIX_VERSION comes from the build and is not defined in this file.
    m.attr("__version__") = VANTIX_VERSION;
    // The mode words are plain Python ints, ready for Board.mode.
    m.attr("MODE_ALL_OUTPUTS") = vantix5::kModeAllOutputs;
    m.attr("MODE_UPPER_C_INPUT") = vantix5::kModeUpperCInput;
    m.attr("MODE_ALL_C_INPUT") = vantix5::kModeAllCInput;

    // No __init__ is defined, so Python cannot construct a Board directly; open() is the only way
    // to get one.
    py::class_<vantix5::Board> board(m, "Board", "An open board; made by vantix5.open().");
    board.attr("__module__") = "vantix5";
    board
        .def(
            "mode", [](vantix5::Board& b, long long word) { b.mode(Byte(word, "a mode word")); },
            py::arg("word"), py::call_guard<py::gil_scoped_release>(),
            "Writes the mode word to the 8255's control register (MODE_ALL_OUTPUTS, ...).")
        .def(
            "write",
            [](vantix5::Board& b, const std::string& port, long long value) {
                // The port name and the value are both checked before b.write runs, so a bad
                // argument writes nothing.
                b.write(PortNamed(port), Byte(value, "a port value"));
            },
            py::arg("port"), py::arg("value"), py::call_guard<py::gil_scoped_release>(),
            "Writes the byte (0-255) to port 'A', 'B' or 'C'.")
        .def(
            "read", [](vantix5::Board& b, const std::string& port) { return b.read(PortNamed(port)); },
            py::arg("port"), py::call_guard<py::gil_scoped_release>(),
            "Reads port 'A', 'B' or 'C': its pins when it is an input, else its latch.")
        .def(
            "sleep",
            [](vantix5::Board& b, double ms) {
                // A day at most: a longer number is a mistake, never a wait that wraps round to none.
                if (!(ms >= 0) || ms > kLongestSleepMs)
                    throw py::value_error("a sleep is 0 to " + std::to_string(kLongestSleepMs) + " ms, not " +
                                          py::str(py::float_(ms)).cast<std::string>());
                // The check above needs the GIL to build its message, so the GIL is released here
                // by hand instead of with a call_guard.
                py::gil_scoped_release release;
                // !(ms >= 0) above also rejects NaN; lround rounds to the nearest ms, halves away
                // from zero, so 2.5 waits 3 ms and 0.4 waits none.
                b.sleep(static_cast<unsigned>(std::lround(ms)));
            },
            py::arg("ms"),
            "Waits ms milliseconds (an int or a float, to the nearest whole ms); writes still on their way "
            "go "
            "out first. Ctrl-C ends it at once; other threads may use the board meanwhile.")
        .def("flush", &vantix5::Board::flush, py::call_guard<py::gil_scoped_release>(),
             "Sends every write still on its way to the board.")
        .def(
            "use_lpt", &vantix5::Board::useLpt, py::arg("lpt"), py::call_guard<py::gil_scoped_release>(),
            "The printer port (1 or 2) the following operations go to: two ports drive two boards, each with "
            "its own module.")
        .def_property_readonly("lpt", &vantix5::Board::lpt, "The printer port the operations go to, 1 or 2.")
        .def("close", &vantix5::Board::close, py::call_guard<py::gil_scoped_release>(),
             "Ends the connection and the trace; a call running in another thread stops between two bus "
             "cycles, and any later operation raises ValueError, as on a closed file.")
        .def_property_readonly("is_open", &vantix5::Board::isOpen, "Whether the board is open.")
        .def("__repr__",
             [](const vantix5::Board& b) {
                 // For example, "<vantix5.Board open on LPT1>"; lpt() is still answered after
                 // close.
                 return std::string("<vantix5.Board ") + (b.isOpen() ? "open" : "closed") + " on LPT" +
                        std::to_string(b.lpt()) + ">";
             })
        .def(
            "__enter__", [](vantix5::Board& b) -> vantix5::Board& { return b; },
            py::return_value_policy::reference)
        .def("__exit__", [](vantix5::Board& b, py::args) { b.close(); });

    // The defaults mirror the fields of Options; each None leaves the field empty in Open, and
    // name falls back to ScriptName.
    m.def("open", &Open, py::arg("backend") = py::none(), py::arg("trace") = py::none(), py::arg("lpt") = 1,
          py::arg("delay") = 1, py::arg("name") = py::none(), py::arg("lpt1_base") = py::none(),
          py::arg("lpt2_base") = py::none(), py::arg("run_without_board") = false,
          py::arg("module") = py::none(), py::arg("verbose") = false,
          R"(Opens the board and gives a Board (a context manager that closes it).

backend: "virtual" (the board window, started when none runs), "none" (nothing attached) or
         "direct" (the PC's printer port, through /dev/parportN: the group lp); None: as the PC's
         settings say (/etc/vantix5/vantix5.conf, ~/.config/vantix5/vantix5.conf, VANTIX_IO),
         else "virtual".
trace:   a file for every port access: a text trace, or a waveform for GTKWave when it ends in .vcd.
lpt:     1 (0x378) or 2 (0x278).   delay: write-strobe delay in ms, 0 to 255.
name:    the program's name in the board window; default: the script's file name.
lpt1_base, lpt2_base: for "direct", the real port: a base as a number (0x378) or a text: "auto", a device such as "/dev/parport1",
         a hex base for raw port I/O as root ("0x378"), or for LPT2 "none"; None: as the settings say.
run_without_board: on the virtual board, a board that cannot be reached raises vantix5.Error with
         the reason; True runs on without it instead, every write lost.
module:  the module to plug on the virtual board: "led", "lcd", "keypad", "stepper", "7-segment",
         ... (any name the board's list or the demo programs use, any case); None: the board keeps
         the one it has. Ignored on a real board.
verbose: say on stderr where the settings came from and what was done with module.
One board is open at a time.)");

    // The pattern is checked before the call reaches Leds, so 256 raises ValueError instead of
    // lighting a wrapped pattern.
    m.def(
        "leds",
        [](vantix5::Board& b, long long pattern) { vantix5::Leds(b, Byte(pattern, "an LED pattern")); },
        py::arg("board"), py::arg("pattern"), py::call_guard<py::gil_scoped_release>(),
        "LED bank on port A: LED k lit while bit k is 1.");
    // A digit outside 0 to 9 throws ArgumentError, which the translator turns into ValueError.
    m.def("segment_code", &vantix5::SegmentCode, py::arg("digit"),
          "The seven-segment code of a digit 0-9, bit 0 = segment a.");
    m.def(
        "segment_scan",
        [](vantix5::Board& b, const std::vector<long long>& codes) {
            // Every length and range check comes before the scan, so a bad list leaves the display
            // untouched.
            if (codes.size() != 4)
                throw py::value_error("segment_scan takes 4 codes, not " + std::to_string(codes.size()));
            std::array<std::uint8_t, 4> bytes{};
            for (std::size_t i = 0; i < 4; ++i) bytes[i] = Byte(codes[i], "a segment code");
            vantix5::SegmentScan(b, bytes);
        },
        py::arg("board"), py::arg("codes"), py::call_guard<py::gil_scoped_release>(),
        "One pass over the four positions (port B), each code (port A) shown and blanked; repeat it to keep "
        "the "
        "number lit.");
    // LcdInit takes only the board, so it is bound directly with no argument checks.
    m.def("lcd_init", &vantix5::LcdInit, py::arg("board"), py::call_guard<py::gil_scoped_release>(),
          "LCD on port A: reset into the 4-bit interface, two lines, display on, cleared.");
    // A Python str arrives as its UTF-8 bytes, which LcdText decodes; a line other than 1 or 2
    // raises ValueError through the translator.
    m.def("lcd_text", &vantix5::LcdText, py::arg("board"), py::arg("line"), py::arg("text"),
          py::call_guard<py::gil_scoped_release>(),
          "Writes the text from the first position of line 1 or 2; each character as the code of the LCD's "
          "character ROM that shows it (ASCII but backslash and tilde, ä ö ü ß ñ µ ° π Σ Ω and others), '?' "
          "where it has none.");
    // The instruction is checked as a byte before anything is sent.
    m.def(
        "lcd_command",
        [](vantix5::Board& b, long long i) { vantix5::LcdCommand(b, Byte(i, "an instruction")); },
        py::arg("board"), py::arg("instruction"), py::call_guard<py::gil_scoped_release>(),
        "Sends one instruction byte to the LCD.");
    // The character code is checked as a byte before it is written.
    m.def(
        "lcd_character",
        [](vantix5::Board& b, long long c) { vantix5::LcdCharacter(b, Byte(c, "a character")); },
        py::arg("board"), py::arg("code"), py::call_guard<py::gil_scoped_release>(),
        "Writes one character code at the LCD's cursor.");
    m.def(
        "keypad_scan",
        [](vantix5::Board& b) {
            const char key = vantix5::KeypadScan(b);
            // KeypadScan's 0 for no key becomes the empty string, so a caller can test it as
            // false.
            return key ? std::string(1, key) : std::string();
        },
        py::arg("board"), py::call_guard<py::gil_scoped_release>(),
        "Keypad on port C: the first key found down ('0'-'9', 'A', 'B'), or '' for none.");
    // A channel other than 0 or 1 raises ValueError through the translator.
    m.def("adc_read", &vantix5::AdcRead, py::arg("board"), py::arg("channel"),
          py::call_guard<py::gil_scoped_release>(),
          "ADC0832 on port C: one conversion of channel 0 or 1, 0-255 for 0-5 V.");
    // The range check turns a value such as 300 into ValueError instead of a voltage above full
    // scale.
    m.def(
        "adc_volts", [](long long v) { return vantix5::AdcVolts(Byte(v, "a conversion result")); },
        py::arg("value"), "The voltage of a conversion result, 5 V full scale.");
    // The byte vector comes back as a Python list of ints, through pybind11/stl.h.
    m.def(
        "stepper_sequence",
        [](const std::string& mode) { return vantix5::StepperSequence(StepModeNamed(mode)); },
        py::arg("mode"), "The port A bytes of one step sequence: 'wave', 'half' or 'full'.");
    m.def(
        "stepper_run",
        [](vantix5::Board& b, const std::string& mode, int sequences, long long pauseMs) {
            // pauseMs is taken as a long long so a negative pause is caught before the cast to
            // unsigned.
            if (pauseMs < 0) throw py::value_error("a pause is 0 ms or more, not " + std::to_string(pauseMs));
            const vantix5::StepMode stepMode = StepModeNamed(mode);
            // Checked here as well as in StepperRun, so the error comes as ValueError before the
            // GIL is released.
            if (sequences < 0) throw py::value_error("a number of sequences is 0 or more");
            // The GIL is released only for the run, so other Python threads keep going while the
            // motor steps.
            py::gil_scoped_release release;
            vantix5::StepperRun(b, stepMode, sequences, static_cast<unsigned>(pauseMs));
        },
        py::arg("board"), py::arg("mode"), py::arg("sequences"), py::arg("pause_ms") = 10,
        "Stepping motor on port A: runs the sequence n times, pausing pause_ms after every step.");
}
