#pragma once
// Where the board window opens: beside the program that started it, never over it. Programs open
// centred on the screen; the board starts before the program's window exists, so it keeps clear
// of the largest program window centred there. All rectangles are outer frames, title bar included.

#include <QRect>
#include <QSize>
#include <optional>

namespace board::app {

// The largest program window with a window manager's frame and title bar: the LCD program's is
// 259 wide, the LED program's 233 high under a plain one; the rest is room for heavier frames.
inline constexpr QSize kLargestProgramWindow{285, 260};
// The board's drawing stays legible down to this size; it takes no more than the largest.
inline constexpr QSize kSmallestBoard{480, 560};
inline constexpr QSize kLargestBoard{760, 900};
// Between the board and the program.
inline constexpr int kGap = 8;

// The program window centred in the screen's available area, as the programs place themselves.
QRect CentredProgramWindow(const QRect& available, QSize program = kLargestProgramWindow);

// The board's frame on the screen's available area beside the program's. Without a remembered
// place it takes the wider free side (the right one of two equal sides), as large as that side
// allows; where that is narrower than the smallest board, it sits at the screen's edge and
// overlaps the program by the shortfall only. A remembered place keeps its size as far as the
// screen allows and is moved fully onto the screen; one that would overlap the program goes to the
// side of the program it was nearer to, or where it fits neither, to the place without memory.
QRect PlaceBoard(const QRect& available, const QRect& program,
                 std::optional<QRect> remembered = std::nullopt);

// A window of one board's frame made to hold several side by side: as many times as wide, within
// the screen's available area (the boards' panes scale to share it), moved onto it where needed.
QRect WidenedFor(const QRect& oneBoard, int boards, const QRect& available);

}  // namespace board::app
