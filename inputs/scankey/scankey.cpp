/*
 * Polls a 3 x 4 keypad on a 10 ms timer. On each tick, KeypadScanner::Tick either keeps waiting
 * for the last key to be let go or scans twice. A key that both scans find is shown through
 * KeyTable. waiting_ is the only state carried from one tick to the next: it is set when a key is
 * taken and cleared once all row bits read high.
 */
#include "inputs/scankey/scankey.h"

#include <QGroupBox>
#include <QLineEdit>

#include "boardlink/bus/bus.h"
#include "boardlink/bus/inputread.h"
#include "boardlink/bus/moduleio.h"

namespace inputs::scankey {

namespace {

// Port C bits 4 to 7 are the row inputs. All four read high when no key in a driven column is
// down.
constexpr std::uint8_t kRowBits = 0xF0;

boardlink::FrameSettings Settings() {
    boardlink::FrameSettings s;
    s.formName = QStringLiteral("FormScankey");
    s.caption = QStringLiteral("SCAN KEY");
    s.outerWidth = 241;
    s.outerHeight = 179;
    s.port.groupName = QStringLiteral("GroupBoxPort");
    s.port.group = {141, 15, 75, 113};
    s.port.groupTabOrder = 0;
    s.port.labelName = QStringLiteral("Delay");
    s.port.label = {7, 67, 27, 13};
    s.port.lpt1 = {15, 22, 50, 16};
    s.port.lpt2 = {15, 45, 58, 15};
    s.port.delay = {7, 82, 61, 21};
    s.port.delayText = QStringLiteral("01");
    s.modeWord = boardlink::ModeUpperCInput;
    s.timer = boardlink::TimerSettings{10, false};
    return s;
}

}  // namespace

std::uint8_t ScanKeypad() {
    return boardlink::modules::KeypadScan();
}

std::optional<std::uint8_t> KeypadScanner::Tick() {
    if (waiting_) {
        // No scanning while a key is still down: the held key must not be taken again.
        waiting_ = !AllRowsHigh();
        return std::nullopt;
    }
    const std::uint8_t first = ScanKeypad();
    // Any value of NoKey or more means no key was found, and the tick ends without a second scan.
    if (first >= NoKey) return std::nullopt;
    // A bouncing contact or a key let go between the scans is not taken in this tick.
    if (ScanKeypad() != first) return std::nullopt;
    // If the key is already up by now, waiting_ stays false and the next tick scans again.
    WaitKeyRelease();
    return first;
}

// Later ticks check the rows without writing port C, so they rely on this column drive staying in
// place until the key is released.
void KeypadScanner::WaitKeyRelease() {
    boardlink::WritePort(AllColumnsDriven, boardlink::PortC);
    waiting_ = !AllRowsHigh();
}

bool KeypadScanner::AllRowsHigh() {
    return (boardlink::ReadInput(boardlink::PortC) & kRowBits) == kRowBits;
}

TFormScankey::TFormScankey() : DemoForm(Settings()) {
    QGroupBox* group =
        addGroupBox(QStringLiteral("GroupBoxScankey"), QStringLiteral("Scan Key"), {15, 15, 97, 113}, 1);
    addTimerButtons({15, 52, 70, 23}, 1, {15, 82, 70, 23}, 0, group);
    editScankey_ = addEdit(QStringLiteral("EditScankey"), QString(), {15, 22, 68, 21}, 2, group);
}

void TFormScankey::Timer1Timer() {
    // The box keeps the last key's character until another key is taken.
    if (auto key = scanner_.Tick()) editScankey_->setText(QString(QLatin1Char(KeyTable[*key])));
}

}  // namespace inputs::scankey
