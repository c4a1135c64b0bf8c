#pragma once
// scankey-demo: scans the 3 x 4 keypad on port C and shows the character of the last key taken.
//
//   port C bits 0-2   columns, out: 0 drives the column
//   port C bits 4-7   rows 0-3, in: 0 while a key of a driven column in that row is down
//
// Keys are numbered 4 x column + row: 1 2 3 / 4 5 6 / 7 8 9 / A 0 B as seen on the keypad.

#include <array>
#include <cstdint>
#include <optional>

#include "boardlink/bus/moduleio.h"
#include "boardlink/frame/form.h"

class QLineEdit;

namespace inputs::scankey {

// What ScanKeypad gives when no key is down.
inline constexpr std::uint8_t NoKey = boardlink::modules::kKeypadNoKey;
// The character shown for each key index.
inline constexpr std::array<char, 12> KeyTable = boardlink::modules::KeypadCharacters;
// Port C values that drive column 0, 1 and 2.
inline constexpr std::array<std::uint8_t, 3> ColumnDrive = boardlink::modules::KeypadColumnDrive;
// All three columns driven at once, for the release wait.
inline constexpr std::uint8_t AllColumnsDriven = 0xF8;

// Drives the columns in turn and gives the index of the first key found down (lowest column,
// then lowest row), or NoKey. The columns after the one with the key are not driven.
std::uint8_t ScanKeypad();

// Takes keys as the timer ticks. A key counts when two scans in a row find it; once taken, the
// ticks serve a release wait and do not scan until every row has read high with all columns
// driven. The wait never holds the window: Stop, the LPT buttons and closing work throughout.
class KeypadScanner {
public:
    // One tick; gives the index of the key taken in it, if any.
    std::optional<std::uint8_t> Tick();

private:
    // Drives all columns and looks at the rows once; later ticks look again while a key is down.
    void WaitKeyRelease();
    bool AllRowsHigh();

    bool waiting_ = false;
};

class TFormScankey : public boardlink::DemoForm {
    Q_OBJECT
public:
    TFormScankey();

    void Timer1Timer() override;

private:
    QLineEdit* editScankey_ = nullptr;
    KeypadScanner scanner_;
};

}  // namespace inputs::scankey
