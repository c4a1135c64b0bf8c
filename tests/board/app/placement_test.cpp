// Where the board window opens beside the centred program window, and where a remembered place
// ends up.

#include "board/app/placement.h"

#include <gtest/gtest.h>

#include <QRect>
#include <optional>
#include <string>

namespace {

using board::app::CentredProgramWindow;
using board::app::PlaceBoard;
using board::app::PlaceMonitor;
using board::app::WidenedFor;

std::string Text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

TEST(Placement, ProgramsSitInTheMiddleOfTheAvailableArea) {
    EXPECT_EQ(Text(CentredProgramWindow(QRect(0, 0, 1280, 1024))), "497,382 285x260");
    EXPECT_EQ(Text(CentredProgramWindow(QRect(0, 27, 1920, 1053))), "817,423 285x260");
}

TEST(Placement, BoardGoesBesideTheProgram) {
    const struct {
        const char* what;
        QRect available;
        std::optional<QRect> remembered;
        const char* board;
    } cases[] = {
        // The right side is one pixel wider; the board takes it whole.
        {"1280x1024", QRect(0, 0, 1280, 1024), std::nullopt, "790,62 490x900"},
        {"1366x768", QRect(0, 0, 1366, 768), std::nullopt, "833,0 533x768"},
        // Both sides 492 wide: the right one.
        {"1285x1024, equal sides", QRect(0, 0, 1285, 1024), std::nullopt, "793,62 492x900"},
        // A panel at the top; the board stops at its largest size.
        {"1920x1080 with a panel", QRect(0, 27, 1920, 1053), std::nullopt, "1110,103 760x900"},
        // Too narrow beside the program: at the screen's edge, the smallest board, least overlap.
        {"1024x768", QRect(0, 0, 1024, 768), std::nullopt, "544,0 480x768"},
        {"800x600", QRect(0, 0, 800, 600), std::nullopt, "320,0 480x600"},
        {"640x480, smaller than the board", QRect(0, 0, 640, 480), std::nullopt, "160,0 480x480"},
        // Remembered places.
        {"kept", QRect(0, 0, 1280, 1024), QRect(10, 20, 480, 700), "10,20 480x700"},
        {"too narrow, widened", QRect(0, 0, 1280, 1024), QRect(10, 20, 300, 700), "10,20 480x700"},
        {"over the program, to its nearer right side", QRect(0, 0, 1280, 1024), QRect(600, 100, 400, 600),
         "790,100 480x600"},
        // To the right of the program, it ends at the screen's last column.
        {"over the program, to its right side exactly", QRect(0, 0, 1280, 1024), QRect(600, 100, 490, 600),
         "790,100 490x600"},
        {"off the right edge", QRect(0, 0, 1280, 1024), QRect(1000, 20, 480, 600), "800,20 480x600"},
        {"off the bottom edge", QRect(0, 0, 1280, 1024), QRect(10, 900, 480, 600), "10,424 480x600"},
        {"over the program, to its nearer left side", QRect(0, 0, 1280, 1024), QRect(300, 300, 480, 600),
         "9,300 480x600"},
        // Brought back on screen it touches the program and fits on neither side: as without memory.
        {"off screen", QRect(0, 0, 1280, 1024), QRect(1100, 500, 500, 800), "790,62 490x900"},
        {"larger than the screen", QRect(0, 0, 1280, 1024), QRect(-50, -50, 3000, 2000), "790,62 490x900"},
        {"off the top of a smaller screen", QRect(0, 0, 1366, 768), QRect(850, -300, 500, 700),
         "850,0 500x700"},
        {"nothing sensible", QRect(0, 0, 1280, 1024), QRect(), "790,62 490x900"},
    };
    for (const auto& c : cases) {
        const QRect board = PlaceBoard(c.available, CentredProgramWindow(c.available), c.remembered);
        EXPECT_EQ(Text(board), c.board) << c.what;
        EXPECT_TRUE(c.available.contains(board)) << c.what;
    }
}

// The promise for the screens the board is made for: neither window covers the other.
TEST(Placement, FromATypicalScreenUpNeitherWindowOverlapsTheOther) {
    for (const QRect available :
         {QRect(0, 0, 1280, 1024), QRect(0, 0, 1366, 768), QRect(0, 0, 1440, 900), QRect(0, 0, 1600, 900),
          QRect(0, 32, 1920, 1048), QRect(0, 0, 2560, 1440), QRect(1920, 0, 1280, 1024)}) {
        const QRect program = CentredProgramWindow(available);
        const QRect board = PlaceBoard(available, program);
        EXPECT_FALSE(board.intersects(program)) << Text(available) << ": " << Text(board);
        EXPECT_TRUE(available.contains(board)) << Text(available) << ": " << Text(board);
        EXPECT_GE(board.width(), board::app::kSmallestBoard.width()) << Text(available);
    }
}

TEST(Placement, TwoBoardsShareAWindowNoWiderThanTheScreen) {
    const QRect screen(0, 0, 1280, 1024);
    EXPECT_EQ(Text(WidenedFor(QRect(790, 62, 490, 900), 2, screen)), "300,62 980x900");
    EXPECT_EQ(Text(WidenedFor(QRect(600, 62, 700, 900), 2, screen)), "0,62 1280x900");
    EXPECT_EQ(Text(WidenedFor(QRect(790, 62, 490, 900), 1, screen)), "790,62 490x900");
}

// The windows of one screen: the centred program, the board window (one board, or widened for
// LPT2) where the board opens, and the bus monitor's own window while it shows.
struct Arrangement {
    QRect program, boards;
    std::optional<QRect> monitor;
};

Arrangement Arrange(const QRect& available, bool monitorShown, bool lpt2) {
    Arrangement a;
    a.program = CentredProgramWindow(available);
    a.boards = WidenedFor(PlaceBoard(available, a.program), lpt2 ? 2 : 1, available);
    if (monitorShown) a.monitor = PlaceMonitor(available, a.program, a.boards);
    return a;
}

// The rule for every arrangement: never larger than the available area, never off it; the monitor
// never covers the program, and with one board covers neither the board; showing or hiding it
// moves no other window.
TEST(Placement, MonitorFitsBesideTheProgramOnEveryScreen) {
    const struct {
        const char* what;
        QRect available;
        bool lpt2;
        const char* monitor;
    } cases[] = {
        {"1280x1024", QRect(0, 0, 1280, 1024), false, "0,131 489x760"},
        {"1366x768", QRect(0, 0, 1366, 768), false, "0,3 532x760"},
        {"1920x1080 with a panel", QRect(0, 27, 1920, 1053), false, "0,172 809x760"},
        // Two boards leave less than a monitor beside the program: it covers the wider side, where
        // LPT2's pane is, and leaves (most of) LPT1's, whose operations it lists.
        {"1280x1024, LPT2", QRect(0, 0, 1280, 1024), true, "790,131 490x760"},
        {"1366x768, LPT2", QRect(0, 0, 1366, 768), true, "833,3 533x760"},
        {"1920x1080 with a panel, LPT2", QRect(0, 27, 1920, 1053), true, "1110,172 810x760"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Arrangement hidden = Arrange(c.available, false, c.lpt2);
        const Arrangement shown = Arrange(c.available, true, c.lpt2);
        EXPECT_FALSE(hidden.monitor);
        ASSERT_TRUE(shown.monitor);
        const QRect monitor = *shown.monitor;
        EXPECT_EQ(Text(monitor), c.monitor);
        EXPECT_EQ(shown.program, hidden.program);
        EXPECT_EQ(shown.boards, hidden.boards);
        for (const QRect& r : {shown.program, shown.boards, monitor}) {
            EXPECT_TRUE(c.available.contains(r)) << Text(r);
        }
        EXPECT_FALSE(monitor.intersects(shown.program));
        if (!c.lpt2) {
            EXPECT_FALSE(monitor.intersects(shown.boards));
            EXPECT_FALSE(shown.boards.intersects(shown.program));
        }
        EXPECT_GE(monitor.width(), board::app::kSmallestMonitor.width());
        EXPECT_GE(monitor.height(), board::app::kSmallestMonitor.height());
    }
}

TEST(Placement, MonitorOnCrowdedScreensStaysOnThem) {
    const struct {
        const char* what;
        QRect available;
        QRect program, boards;
        const char* monitor;
    } cases[] = {
        // Below the screens it is made for, no side of the program holds the smallest monitor: the
        // smallest, bottom left, over what it must cover.
        {"1024x768", QRect(0, 0, 1024, 768), QRect(369, 254, 285, 260), QRect(544, 0, 480, 768),
         "0,328 440x440"},
        {"800x600, program wide", QRect(0, 0, 800, 600), QRect(100, 50, 600, 500), QRect(320, 0, 480, 600),
         "0,160 440x440"},
        {"smaller than the monitor", QRect(10, 20, 400, 300), QRect(60, 40, 285, 260),
         QRect(10, 20, 400, 300), "10,20 400x300"},
        // Room beside the program only where the boards are: over them, still clear of the program.
        {"boards over the whole screen", QRect(0, 0, 1366, 768), QRect(540, 254, 285, 260),
         QRect(0, 0, 1366, 768), "833,3 533x760"},
        {"a second screen", QRect(1920, 0, 1366, 768), QRect(2460, 254, 285, 260), QRect(2753, 0, 533, 768),
         "1920,3 532x760"},
    };
    for (const auto& c : cases) {
        const QRect monitor = PlaceMonitor(c.available, c.program, c.boards);
        EXPECT_EQ(Text(monitor), c.monitor) << c.what;
        EXPECT_TRUE(c.available.contains(monitor)) << c.what << ": " << Text(monitor);
    }
}

}  // namespace
