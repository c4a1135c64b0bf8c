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

// The bus monitor's window: its controls and at least 15 rows fit the smallest; larger than the
// largest only adds empty rows and columns.
inline constexpr QSize kSmallestMonitor{440, 440};
inline constexpr QSize kLargestMonitor{900, 760};

// The bus monitor's own frame on the screen's available area, as large as the largest free
// rectangle there allows (up to the largest monitor), against its side nearer the program and level
// with the program's middle. Free means clear of the program's and the boards' frames (by the
// gap); where no free rectangle holds the smallest monitor, it may cover the boards but still not
// the program; where even that fails, the smallest monitor at the screen's bottom left. Never
// larger than the available area, never off it.
QRect PlaceMonitor(const QRect& available, const QRect& program, const QRect& boards);

// A window of one board's frame made to hold several side by side: as many times as wide, within
// the screen's available area (the boards' panes scale to share it), moved onto it where needed.
QRect WidenedFor(const QRect& oneBoard, int boards, const QRect& available);

}  // namespace board::app
