/*
 * Drives the dot matrix module on port A for the demo window. On each timer tick, ScanMatrix
 * resets the rows, and for each of the seven rows it shifts sixteen set column bits in with
 * ShiftColumnWord, pulses the row clock, and then shifts sixteen zeros in. ShiftColumnWord feeds
 * two bytes through ShiftColumnByte and then latches them. InitializeModule sets the start-up
 * levels of the control lines, and every change of a line is its own bus write.
 */
#include "displays/dotled/dotled.h"

#include "boardlink/bus/bus.h"
#include "boardlink/bus/portimage.h"

namespace displays::dotled {

namespace {

boardlink::FrameSettings Settings() {
    boardlink::FrameSettings s;
    s.formName = QStringLiteral("FormDotled");
    s.caption = QStringLiteral("DOT MATRIX LED");
    s.outerWidth = 209;
    s.outerHeight = 179;
    s.port.groupName = QStringLiteral("GroupBoxPort");
    s.port.group = {104, 7, 81, 122};
    s.port.groupTabOrder = 0;
    s.port.labelName = QStringLiteral("LabelDelay");
    s.port.label = {15, 74, 27, 13};
    s.port.lpt1 = {15, 22, 58, 16};
    s.port.lpt2 = {15, 45, 58, 15};
    s.port.delay = {15, 89, 45, 21};
    s.port.delayText = QStringLiteral("01");
    s.modeWord = boardlink::ModeAllOutputs;
    s.timer = boardlink::TimerSettings{10, false};
    return s;
}

constexpr std::uint8_t kOutputEnable = 0x01;
constexpr std::uint8_t kShiftClock = 0x02;
constexpr std::uint8_t kLatch = 0x04;
constexpr std::uint8_t kBit3 = 0x08;
constexpr std::uint8_t kBit4 = 0x10;
constexpr std::uint8_t kSerialData = 0x20;
constexpr std::uint8_t kRowReset = 0x40;
constexpr std::uint8_t kRowClock = 0x80;
constexpr int kRows = 7;

// Each routine drives port A from its own image: lines another routine left high go low with this
// routine's first write.
using boardlink::PortImage;

}  // namespace

void ShiftColumnByte(std::uint8_t value) {
    PortImage a(boardlink::PortA);
    // Bit 7 goes first: for 0xA5 (1010 0101), the data line reads 1, 0, 1, 0, 0, 1, 0, 1 at the
    // eight clock pulses.
    for (int bit = 7; bit >= 0; --bit) {
        if (value & (1u << bit))
            a.set(kSerialData);
        else
            a.clear(kSerialData);
        // The shift registers take the data line on the rising clock edge.
        a.pulse(kShiftClock);
    }
}

void ShiftColumnWord(std::uint16_t word) {
    PortImage a(boardlink::PortA);
    ShiftColumnByte(static_cast<std::uint8_t>(word & 0xFF));
    ShiftColumnByte(static_cast<std::uint8_t>(word >> 8));
    // The latch comes after both bytes, so all sixteen shifted bits reach the columns together;
    // because this pulse is written from this routine's own image, a data line that
    // ShiftColumnByte left high goes low with it.
    a.pulse(kLatch);
    a.clear(kBit3);
}

void ScanMatrix() {
    PortImage a(boardlink::PortA);
    a.pulse(kRowReset);
    for (int row = 0; row < kRows; ++row) {
        // 0xFFFF sets all sixteen column bits before the row clock, and the 0x0000 word after it
        // clears them before the next row.
        ShiftColumnWord(0xFFFF);
        a.pulse(kRowClock);
        ShiftColumnWord(0x0000);
    }
}

TFormDotled::TFormDotled() : DemoForm(Settings()) {
    addTimerButtons({15, 37, 70, 23}, 1, {15, 82, 70, 23}, 2);
}

void TFormDotled::InitializeModule() {
    // One image serves all four writes, so each keeps the levels the one before it set: enable and
    // latch end high, bits 3 and 4 end low.
    PortImage a(boardlink::PortA);
    a.clear(kBit3);
    a.set(kOutputEnable);
    a.set(kLatch);
    a.clear(kBit4);
}

void TFormDotled::Timer1Timer() {
    ScanMatrix();
}

}  // namespace displays::dotled
