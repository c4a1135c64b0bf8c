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

}  // namespace
