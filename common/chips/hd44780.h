#pragma once
// HD44780 character LCD controller (270 kHz), write-only use (R/W tied low).
//
//   RS  0 instruction, 1 data        E   data and RS taken on the falling edge
//   D0..D7 data bus; in 4-bit mode only D4..D7 are used, high nibble first
//
// Instructions: 0x01 clear, 0x02 home, 0x04 entry mode (I/D, S), 0x08 display control (D, C, B),
// 0x10 cursor/display shift (S/C, R/L), 0x20 function set (DL, N, F), 0x40 CGRAM address,
// 0x80 DDRAM address. An instruction or data byte that arrives while the controller is still
// executing the previous one is not executed: it is dropped and reported.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/chips/boardtime.h"

namespace board {

class Hd44780 {
public:
    using Report = std::function<void(Time t, const std::string& text)>;

    static constexpr Time kClearHomeTime = 1520us;
    static constexpr Time kCommandTime = 37us;
    // The start-up sequence asks for these waits after the first and the second function set.
    static constexpr Time kFirstFunctionSetTime = 4100us;
    static constexpr Time kSecondFunctionSetTime = 100us;
    static constexpr Time kBlinkPhase = 400ms;
    static constexpr int kColumns = 16;

    explicit Hd44780(Report report = {}) : report_(std::move(report)) { reset(); }
    // Where warnings go from now on.
    void setReport(Report report) { report_ = std::move(report); }
    // Power-on: 8-bit interface, one line, display off, cursor off, increment, DDRAM spaces.
    void reset();

    void setRs(bool level) { rs_ = level; }
    void setData(std::uint8_t levels) { data_ = levels; }
    void setE(bool level, Time t);

    // What a falling edge of E takes: on the 4-bit interface a high nibble, which waits for its low
    // one, or a whole byte; RS as it was then.
    struct Transfer {
        bool rs = false;
        bool whole = false;      // a byte; false: a high nibble (value 0..15)
        std::uint8_t value = 0;  // the byte or the nibble
    };
    // The last falling edge of E took this; nothing since power-on.
    const Transfer& lastTransfer() const { return transfer_; }

    // Observable state.
    bool eightBit() const { return eightBit_; }
    bool twoLines() const { return twoLines_; }
    bool displayOn() const { return displayOn_; }
    bool cursorOn() const { return cursorOn_; }
    bool blinkOn() const { return blinkOn_; }
    bool increment() const { return increment_; }
    std::uint8_t addressCounter() const { return address_; }
    std::uint8_t ddram(std::uint8_t address) const { return ddram_[address & 0x7F]; }
    // The 16 character codes a line shows (line 0 or 1), with the display shift applied.
    std::string lineCodes(int line) const;
    // Column and line of the cursor, or -1 when the address counter is off the visible window.
    int cursorColumn() const;
    int cursorLine() const;
    // Blink phase at time t: true while a blinking cursor cell shows all dots.
    static bool blinkPhaseOn(Time t) { return (t / kBlinkPhase) % 2 == 0; }
    int droppedCount() const { return dropped_; }

private:
    enum class Target { Ddram, Cgram };

    void take(std::uint8_t byte, bool rs, Time t);
    void execute(std::uint8_t instruction, Time t);
    void writeData(std::uint8_t byte);
    void stepAddress(bool up);
    std::uint8_t visibleAddress(int line, int column) const;

    Report report_;
    bool rs_;                               // RS pin level
    std::uint8_t data_;                     // D0..D7 pin levels
    bool e_;                                // E pin level
    bool eightBit_;                         // DL: 8-bit interface
    bool twoLines_;                         // N: two display lines
    bool bigFont_;                          // F: 5 x 10 dots
    bool displayOn_;                        // D
    bool cursorOn_;                         // C
    bool blinkOn_;                          // B
    bool increment_;                        // I/D
    bool shiftOnWrite_;                     // S: the display shifts with each data write
    bool highNibbleNext_;                   // 4-bit interface: the next nibble is a high nibble
    std::uint8_t pendingHigh_;              // 4-bit interface: the high nibble taken
    std::uint8_t address_;                  // address counter
    Target target_;                         // what the address counter points into
    int displayShift_;                      // display shift in characters (0..39)
    int functionSets_;                      // 8-bit function sets since power-on (start-up waits)
    Time busyUntil_;                        // end of the running instruction
    int dropped_;                           // bytes dropped while busy
    Transfer transfer_;                     // what the last falling edge of E took
    std::array<std::uint8_t, 0x80> ddram_;  // display data, indexed by address
    std::array<std::uint8_t, 0x40> cgram_;  // character generator RAM
};

}  // namespace board
