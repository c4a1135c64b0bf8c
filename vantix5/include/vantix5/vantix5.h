#pragma once
// The VANTIX-5 trainer board from your own program.
//
//   vantix5::Board board;                       // the virtual board (its window opens if none runs)
//   board.mode(vantix5::kModeAllOutputs);       // the 8255's mode word: ports A, B, C all outputs
//   board.write(vantix5::Port::A, 0x08);        // LED 3 on
//
// The PC reaches the board's 8255 (PPI) through the printer port: the data register carries the
// register number and the strobes, the control and status lines carry the byte. Every bus
// operation is one such cycle, as on the real port: it never fails, a write to a port where no
// board answers is lost, and a read of it gives what the lines float to.
//
// The module helpers below are plain functions over these three operations, written the way the
// board is wired (man vantix5 lists them; the guide, /usr/share/doc/vantix5/docs/programming.md,
// shows them at work). Only setting a board up can fail, with vantix5::Error. One Board is open in
// a process at a time (as one PC has one set of ports).

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vantix5 {

// The 8255's three ports; the mode word goes to its fourth register (Board::mode).
enum class Port : unsigned { A = 0, B = 1, C = 2 };

// Mode words (mode 0) the modules need: all outputs; port C's upper half in; all of port C in.
inline constexpr std::uint8_t kModeAllOutputs = 0x80;
inline constexpr std::uint8_t kModeUpperCInput = 0x88;
inline constexpr std::uint8_t kModeAllCInput = 0x89;

struct Options {
    // "virtual": the board window (started when none runs); "none": nothing attached;
    // "direct": the PC's real printer port, through /dev/parportN (group lp). Empty: as this PC's
    // settings say (/etc/vantix5/vantix5.conf, ~/.config/vantix5/vantix5.conf, VANTIX_IO), else
    // "virtual".
    std::string backend;
    // A trace of every port access: a text trace, or a waveform for a name ending in .vcd. Empty: none.
    std::string trace;
    int lpt = 1;      // 1 (base 0x378) or 2 (0x278)
    int delayMs = 1;  // write-strobe delay, 0 to 255, slept twice by every write
    // For "direct": the real port behind LPT1 and LPT2: "auto" (the ports the kernel lists at
    // 0x378 and 0x278), a device such as "/dev/parport1", a hex base for raw port I/O as root, or
    // for LPT2 "none". Empty: as the settings say, else "auto".
    std::string lpt1Base;
    std::string lpt2Base;
    // Who the program is, as the board window shows it. Empty: the executable's name.
    std::string name;
    // On the virtual board: a board that cannot be reached is an Error, with the reason (no display:
    // start `vantix-board --headless`). True runs on without it instead, every write lost.
    bool runWithoutBoard = false;
    // The module to plug on the virtual board, by any of its names ("led", "lcd", "keypad",
    // "stepper", "7-segment", "Keypad 3 x 4", ...; any case). Empty: the board keeps the one it
    // has. Ignored on a real board and on none, where a module is plugged by hand.
    std::string module;
    // Says on stderr where the backend's settings came from, and what was done with module.
    bool verbose = false;
};

// A board that cannot be set up: a bad option, a backend that cannot open, a trace that cannot be written.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// The kind of Error for an argument out of its range: a backend, LPT, delay, digit, line or channel.
class ArgumentError : public Error {
public:
    using Error::Error;
};

// A call ended early because the program was interrupted (Python: KeyboardInterrupt); every bus
// cycle it made is whole.
class Interrupted : public Error {
public:
    using Error::Error;
};

// Asked in every sleep of the library's calls, every 20 ms or so: true ends the running call with
// Interrupted (the Python module asks whether Ctrl-C was pressed; a C++ program may ask its own
// flag, set by its SIGINT handler). nullptr: never asked.
void SetInterruptCheck(bool (*check)());

// One board, safe to use from several threads: each call holds the bus while it runs, so every
// bus cycle is whole, and close() from another thread stops a running call between two cycles.
// Any operation on a closed board throws ArgumentError.
class Board {
public:
    // Opens the board as the options say; throws Error when it cannot.
    Board();
    explicit Board(const Options& options);
    ~Board();
    Board(Board&&) noexcept;
    Board& operator=(Board&&) noexcept;
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    // Writes the mode word to the 8255's control register.
    void mode(std::uint8_t word);
    // Writes the byte to the port (only an output port passes it to the module).
    void write(Port port, std::uint8_t value);
    // Reads the port's pins (an input port) or its latch (an output port).
    std::uint8_t read(Port port);
    // Waits ms milliseconds; every write still on its way to the board goes out first. Other
    // threads may use the board meanwhile.
    void sleep(unsigned ms);
    // Sends every write still on its way to the board.
    void flush();
    // The printer port the following operations go to, 1 or 2: a PC with two ports drives two
    // boards, each with its own module (the virtual board on LPT2 starts when first used).
    // Throws ArgumentError for another number, Error for a port direct I/O left closed.
    void useLpt(int lpt);
    int lpt() const;
    // Ends the connection and the trace; the board object can do nothing more after it.
    void close();
    bool isOpen() const;

    struct State;

private:
    explicit Board(std::unique_ptr<State> state);
    friend Board AttachBoard(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// LED bank (port A, all outputs): LED k is lit while bit k is 1.
void Leds(Board& board, std::uint8_t pattern);

// Seven-segment display (ports A and B, all outputs): segments a-g on port A bits 0-6, the digit
// position 0-3 on port B.
// The segment code of a decimal digit 0-9, bit 0 = segment a; throws ArgumentError for another number.
std::uint8_t SegmentCode(int digit);
// One pass over the four positions: each code shown in turn, then blanked. The display shows a
// number only while it is scanned again and again (every 10 ms or so).
void SegmentScan(Board& board, const std::array<std::uint8_t, 4>& codes);

// 16 x 2 character LCD (port A, all outputs), in its 4-bit interface.
// The reset sequence, two lines, display on with a blinking cursor, cleared.
void LcdInit(Board& board);
// Writes the text from the first position of the line (1 or 2); throws ArgumentError for another line.
// Text is UTF-8; each character goes as the code of the controller's character ROM that shows it
// (ASCII but backslash and tilde; ¥ → ← ° ä ö ü ß ñ µ α β ε σ ρ θ π Σ Ω √ ∞ ÷ ¢ █ and the
// katakana signs), '?' where the ROM has none; the line shows its first 16.
void LcdText(Board& board, int line, std::string_view text);
void LcdCommand(Board& board, std::uint8_t instruction);
void LcdCharacter(Board& board, std::uint8_t code);

// 3 x 4 keypad (port C: mode kModeUpperCInput). The character of the first key found down
// ('0'-'9', 'A', 'B'), or 0 when none is.
char KeypadScan(Board& board);

// ADC0832 converter (port C: mode kModeUpperCInput). One conversion of channel 0 or 1, 0-255
// for 0-5 V; throws ArgumentError for another channel.
std::uint8_t AdcRead(Board& board, int channel);
// The voltage of a conversion result, 5 V full scale.
double AdcVolts(std::uint8_t value);

// Stepping motor (port A, all outputs): the port A bytes of one sequence, and n sequences run
// with pauseMs after every step.
enum class StepMode { Wave, Half, Full };
std::vector<std::uint8_t> StepperSequence(StepMode mode);
void StepperRun(Board& board, StepMode mode, int sequences, unsigned pauseMs = 10);

}  // namespace vantix5
