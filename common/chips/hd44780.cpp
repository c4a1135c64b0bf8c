/*
 * Models a write-only HD44780: setE collects a byte on each falling edge of E, from one edge on
 * the 8-bit interface or two nibbles on the 4-bit one. take then drops the byte if the previous
 * instruction still runs, or runs it as an instruction or a data write, and moves busyUntil_ on.
 * lineCodes and the cursor queries map the 16 visible columns to DDRAM addresses through the
 * display shift.
 */
#include "common/chips/hd44780.h"

#include <cstdio>

namespace board {

namespace {
constexpr std::uint8_t kLine2Start = 0x40;
constexpr std::uint8_t kLineLength = 0x28;     // 40 characters per line in two-line mode
constexpr std::uint8_t kOneLineLength = 0x50;  // 80 characters in one-line mode
}  // namespace

void Hd44780::reset() {
    rs_ = false;
    data_ = 0;
    e_ = false;
    eightBit_ = true;
    twoLines_ = false;
    bigFont_ = false;
    displayOn_ = false;
    cursorOn_ = false;
    blinkOn_ = false;
    increment_ = true;
    shiftOnWrite_ = false;
    highNibbleNext_ = true;
    pendingHigh_ = 0;
    address_ = 0;
    target_ = Target::Ddram;
    displayShift_ = 0;
    functionSets_ = 0;
    // The earliest time, so the first byte after reset is never dropped as busy.
    busyUntil_ = Time::min();
    dropped_ = 0;
    transfer_ = {};
    ddram_.fill(' ');
    cgram_.fill(0);
}

void Hd44780::setE(bool level, Time t) {
    const bool falling = e_ && !level;
    e_ = level;
    if (!falling) return;
    if (eightBit_) {
        transfer_ = {rs_, true, data_};
        take(data_, rs_, t);
        return;
    }
    const std::uint8_t nibble = data_ & 0xF0;
    // A high nibble only waits for its partner; the busy check runs once, on the whole byte.
    if (highNibbleNext_) {
        pendingHigh_ = nibble;
        highNibbleNext_ = false;
        transfer_ = {rs_, false, static_cast<std::uint8_t>(nibble >> 4)};
        return;
    }
    highNibbleNext_ = true;
    const auto byte = static_cast<std::uint8_t>(pendingHigh_ | (nibble >> 4));
    transfer_ = {rs_, true, byte};
    take(byte, rs_, t);
}

void Hd44780::take(std::uint8_t byte, bool rs, Time t) {
    // A dropped byte changes no state and does not move busyUntil_; the report gives whole
    // microseconds early, truncated.
    if (t < busyUntil_) {
        ++dropped_;
        if (report_) {
            char text[96];
            std::snprintf(text, sizeof text, "LCD busy: %s 0x%02x dropped, %lld us early",
                          rs ? "data" : "instruction", byte,
                          static_cast<long long>((busyUntil_ - t).count() / 1000));
            report_(t, text);
        }
        return;
    }
    if (rs) {
        writeData(byte);
        busyUntil_ = Later(t, kCommandTime);
    } else {
        execute(byte, t);
    }
}

void Hd44780::execute(std::uint8_t ir, Time t) {
    Time busy = kCommandTime;
    // The highest set bit picks the instruction, checked from 0x80 down; 0x00 matches none but
    // still costs kCommandTime.
    if (ir & 0x80) {
        address_ = ir & 0x7F;
        target_ = Target::Ddram;
    } else if (ir & 0x40) {
        address_ = ir & 0x3F;
        target_ = Target::Cgram;
    } else if (ir & 0x20) {
        const bool dl = ir & 0x10;
        // Start-up waits count only 8-bit function sets made while already 8-bit: the first gives
        // 4100 us, the second 100 us, later ones 37 us.
        if (dl && eightBit_) {
            ++functionSets_;
            if (functionSets_ == 1) busy = kFirstFunctionSetTime;
            if (functionSets_ == 2) busy = kSecondFunctionSetTime;
        }
        eightBit_ = dl;
        twoLines_ = ir & 0x08;
        bigFont_ = ir & 0x04;
        // Function set clears the nibble phase, so a switch to 4-bit starts on a high nibble.
        highNibbleNext_ = true;
    } else if (ir & 0x10) {
        const bool display = ir & 0x08;
        const bool right = ir & 0x04;
        // Wraps within 40 characters: a right shift from 0 gives 39.
        if (display)
            displayShift_ = (displayShift_ + (right ? -1 : 1) + kLineLength) % kLineLength;
        else
            stepAddress(right);
    } else if (ir & 0x08) {
        displayOn_ = ir & 0x04;
        cursorOn_ = ir & 0x02;
        blinkOn_ = ir & 0x01;
    } else if (ir & 0x04) {
        increment_ = ir & 0x02;
        shiftOnWrite_ = ir & 0x01;
    } else if (ir & 0x02) {
        address_ = 0;
        target_ = Target::Ddram;
        displayShift_ = 0;
        busy = kClearHomeTime;
    } else if (ir & 0x01) {
        ddram_.fill(' ');
        address_ = 0;
        target_ = Target::Ddram;
        // Clear resets I/D to increment but leaves shiftOnWrite_ as it was.
        increment_ = true;
        displayShift_ = 0;
        busy = kClearHomeTime;
    }
    busyUntil_ = Later(t, busy);
}

void Hd44780::writeData(std::uint8_t byte) {
    if (target_ == Target::Cgram) {
        // CGRAM rows keep only their low five bits, and its address wraps within 64.
        cgram_[address_ & 0x3F] = byte & 0x1F;
        address_ = static_cast<std::uint8_t>((address_ + (increment_ ? 1 : -1)) & 0x3F);
        return;
    }
    ddram_[address_ & 0x7F] = byte;
    stepAddress(increment_);
    if (shiftOnWrite_) displayShift_ = (displayShift_ + (increment_ ? 1 : -1) + kLineLength) % kLineLength;
}

// The address counter runs through the DDRAM's lines: 0x27 -> 0x40 and 0x67 -> 0x00 with two
// lines, 0x4F -> 0x00 with one.
void Hd44780::stepAddress(bool up) {
    if (target_ == Target::Cgram) {
        address_ = static_cast<std::uint8_t>((address_ + (up ? 1 : -1)) & 0x3F);
        return;
    }
    int a = address_;
    if (twoLines_) {
        const int line = a >= kLine2Start ? 1 : 0;
        // Adding 2 * kLineLength before the modulo keeps the index non-negative: address 0 stepped
        // down gives index -1, then 79, then 0x40 + 39 = 0x67; and 0x40 stepped down gives 39,
        // that is 0x27.
        int index = line * kLineLength + (a - line * kLine2Start) + (up ? 1 : -1);
        index = (index + 2 * kLineLength) % (2 * kLineLength);
        a = index >= kLineLength ? kLine2Start + index - kLineLength : index;
    } else {
        a = (a + (up ? 1 : -1) + kOneLineLength) % kOneLineLength;
    }
    address_ = static_cast<std::uint8_t>(a);
}

std::uint8_t Hd44780::visibleAddress(int line, int column) const {
    if (!twoLines_) return static_cast<std::uint8_t>((column + displayShift_) % kOneLineLength);
    return static_cast<std::uint8_t>(line * kLine2Start + (column + displayShift_) % kLineLength);
}

std::string Hd44780::lineCodes(int line) const {
    std::string codes(kColumns, ' ');
    // With one line the second row of the glass has no common drive and stays blank.
    if (line == 1 && !twoLines_) return codes;
    for (int c = 0; c < kColumns; ++c) codes[c] = static_cast<char>(ddram_[visibleAddress(line, c)]);
    return codes;
}

int Hd44780::cursorColumn() const {
    if (target_ != Target::Ddram) return -1;
    for (int line = 0; line < (twoLines_ ? 2 : 1); ++line)
        for (int c = 0; c < kColumns; ++c)
            if (visibleAddress(line, c) == address_) return c;
    return -1;
}

int Hd44780::cursorLine() const {
    // Depends on cursorColumn, so a cursor off the window has no line either.
    if (cursorColumn() < 0) return -1;
    return twoLines_ && address_ >= kLine2Start ? 1 : 0;
}

}  // namespace board
