// The bus monitor in the board window, with a scripted program on the board's program side: rows
// follow live and cost nothing hidden; paused, stepping back shows the board as it was (the LCD
// losing its characters one by one); filters, export and resume.

#include "board/app/monitorpanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <fstream>
#include <sstream>

#include "board/app/boardwindow.h"
#include "board/app/servedboards.h"
#include "common/wire/addresses.h"
#include "tests/support/privatedir.h"

namespace {

using namespace std::chrono_literals;
using board::Time;
using board::app::BoardWindow;
using board::app::ExportFormat;
using board::app::MonitorPanel;
using board::host::HostedBoard;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class MonitorPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(boards.open(boardlink::Lpt1Address), "");
        window = std::make_unique<BoardWindow>(boards.boards());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        monitor = window->monitor();
        ASSERT_TRUE(monitor);
        t = Time(std::chrono::steady_clock::now().time_since_epoch());
        run([&](HostedBoard& h) { h.programConnected("lcd-demo", t); });
    }
    void TearDown() override {
        window.reset();
        boards.stopAll();
    }

    template <class F>
    void run(F&& f) {
        boards.boards().front()->withBoard(f);
    }
    // One write cycle as a program makes it: the byte on the pins, then the write strobe's rising edge.
    void write(unsigned address, std::uint8_t value, Time after = 50us) {
        run([&](HostedBoard& h) {
            const std::uint8_t data = static_cast<std::uint8_t>((value & 0xF0) | 0x04 | address);
            h.drive({data, static_cast<std::uint8_t>(value & 0x0F)}, t);
            h.drive({static_cast<std::uint8_t>(data | 0x08), static_cast<std::uint8_t>(value & 0x0F)}, t);
        });
        t += after;
    }
    void lcd(std::uint8_t byte, bool rs) {
        for (std::uint8_t nibble :
             {static_cast<std::uint8_t>(byte & 0xF0), static_cast<std::uint8_t>(byte << 4)}) {
            write(0, static_cast<std::uint8_t>(nibble | (rs ? 5 : 4)));
            write(0, static_cast<std::uint8_t>(nibble | (rs ? 1 : 0)));
        }
        t += 2ms;  // the controller's busy time
    }
    // lcd-demo's start, then "OK".
    void lcdDemo() {
        write(3, 0x80);
        for (std::uint8_t nibble : {0x30, 0x30, 0x30, 0x20}) {
            write(0, static_cast<std::uint8_t>(nibble | 4));
            write(0, nibble, 5ms);
        }
        for (std::uint8_t command : {0x28, 0x0C, 0x01, 0x06}) lcd(command, false);
        lcd('O', true);
        lcd('K', true);
    }
    std::uint64_t historyEnd() {
        std::uint64_t end = 0;
        run([&](HostedBoard& h) { end = h.history.end(); });
        return end;
    }
    std::string lcdLine() const {
        return monitor->travelled() ? monitor->travelled()->lcd.lines[0] : "(live)";
    }
    QString title() const {
        return window->findChildren<QLabel*>(QStringLiteral("BoardTitle")).front()->text();
    }

    testsupport::PrivateDir dir;
    board::app::ServedBoards boards{dir.path};
    std::unique_ptr<BoardWindow> window;
    MonitorPanel* monitor = nullptr;
    Time t{};
};

TEST_F(MonitorPanelTest, HiddenItTakesNothingShownItFollowsLive) {
    EXPECT_FALSE(monitor->isVisible());
    lcdDemo();
    EXPECT_EQ(monitor->model()->rowCount(), 0) << "a hidden monitor takes no rows";
    window->showMonitor(true);
    ASSERT_TRUE(monitor->isVisible());
    const int rows = monitor->model()->rowCount();
    EXPECT_EQ(static_cast<std::uint64_t>(rows), historyEnd());
    EXPECT_EQ(monitor->model()->rowAt(rows - 1).meaning, "PA <- 0xb1: LCD data 'K'");
    EXPECT_EQ(monitor->model()->rowAt(rows - 1).program, "lcd-demo");
    lcd('!', true);
    monitor->updateRows();
    EXPECT_EQ(monitor->model()->rowCount(), rows + 4);
    window->showMonitor(false);
    lcd('?', true);
    EXPECT_EQ(monitor->model()->rowCount(), rows + 4);
}

// Paused, the board keeps recording; stepping back through the last "OK" the LCD loses it
// character by character, and the board window shows each state; resume returns to live.
TEST_F(MonitorPanelTest, SteppingBackUnwritesTheLcd) {
    window->showMonitor(true);
    lcdDemo();
    monitor->updateRows();
    const int rows = monitor->model()->rowCount();
    monitor->setPaused(true);
    lcd('X', true);
    monitor->updateRows();
    EXPECT_EQ(monitor->model()->rowCount(), rows) << "paused, the list stays";
    EXPECT_GT(historyEnd(), static_cast<std::uint64_t>(rows)) << "paused, the board records on";

    monitor->step(board::History::Step::Operation, true);  // from live: the newest row shown
    ASSERT_TRUE(monitor->selected());
    EXPECT_EQ(*monitor->selected(), static_cast<std::uint64_t>(rows - 1));
    std::vector<std::string> seen{lcdLine().substr(0, 2)};
    for (int k = 0; k < 8; ++k) {
        monitor->step(board::History::Step::Operation, true);
        if (lcdLine().substr(0, 2) != seen.back()) seen.push_back(lcdLine().substr(0, 2));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"OK", "O ", "  "}));
    window->refresh();
    EXPECT_TRUE(title().contains(QStringLiteral("as it was after #%1").arg(*monitor->selected())))
        << title().toStdString();

    // The arrow keys step a row at a time.
    const std::uint64_t before = *monitor->selected();
    QTest::keyClick(monitor->table(), Qt::Key_Down);
    EXPECT_EQ(*monitor->selected(), before + 1);
    QTest::keyClick(monitor->table(), Qt::Key_Up);
    EXPECT_EQ(*monitor->selected(), before);

    // A scan step lands on the same write the next time it comes: 'O' and 'K' share their high
    // nibble, so E high with RS and 0x4 comes again four rows on.
    const auto oHigh = static_cast<std::uint64_t>(rows - 8);
    monitor->select(oHigh);
    EXPECT_EQ(monitor->model()->rowAt(static_cast<int>(oHigh)).hex, "0x45");
    monitor->step(board::History::Step::Scan, false);
    EXPECT_EQ(*monitor->selected(), oHigh + 4);
    monitor->step(board::History::Step::Scan, true);
    EXPECT_EQ(*monitor->selected(), oHigh);

    monitor->setPaused(false);
    EXPECT_FALSE(monitor->travelled());
    EXPECT_EQ(static_cast<std::uint64_t>(monitor->model()->rowCount()), historyEnd());
    window->refresh();
    EXPECT_FALSE(title().contains(QStringLiteral("as it was")));
}

TEST_F(MonitorPanelTest, FiltersSearchAndExport) {
    window->showMonitor(true);
    lcdDemo();
    board::RowFilter writesToControl;
    writesToControl.reg = 3;
    monitor->setFilter(writesToControl);
    ASSERT_EQ(monitor->model()->rowCount(), 1);
    EXPECT_EQ(monitor->model()->rowAt(0).operation, "mode");
    monitor->setFilter({});

    // 'O' (0x4f) and 'K' (0x4b) share the high nibble, written with RS and E as 0x45: backwards
    // from the end the search finds 'K'.
    monitor->findChild<QLineEdit*>(QStringLiteral("SearchValue"))->setText(QStringLiteral("0x45"));
    monitor->findValue(true);
    ASSERT_TRUE(monitor->selected());
    const std::uint64_t found = *monitor->selected();
    EXPECT_EQ(monitor->model()->rowAt(static_cast<int>(found)).hex, "0x45");
    EXPECT_TRUE(monitor->paused());

    // Rows found..found + 3 hold 'K' (E high, E low, twice).
    auto* selection = monitor->table()->selectionModel();
    selection->select(QItemSelection(monitor->model()->index(static_cast<int>(found), 0),
                                     monitor->model()->index(static_cast<int>(found) + 3, 0)),
                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const std::string base = dir.path + "/export";
    ASSERT_EQ(monitor->exportTo(QString::fromStdString(base + ".txt"), ExportFormat::Text), "");
    ASSERT_EQ(monitor->exportTo(QString::fromStdString(base + ".csv"), ExportFormat::Csv), "");
    ASSERT_EQ(monitor->exportTo(QString::fromStdString(base + ".vcd"), ExportFormat::Vcd), "");
    const std::string text = ReadFile(base + ".txt");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
    EXPECT_NE(text.find("LCD data 'K'"), std::string::npos) << text;
    const std::string csv = ReadFile(base + ".csv");
    EXPECT_EQ(csv.rfind("number,time_ms,board,program,operation,register,hex,binary,meaning,warning\n", 0),
              0u);
    EXPECT_NE(csv.find(",lcd-demo,write,PA,0xb1,1011 0001,PA <- 0xb1: LCD data 'K',"), std::string::npos)
        << csv;
    const std::string vcd = ReadFile(base + ".vcd");
    EXPECT_NE(vcd.find("$enddefinitions"), std::string::npos);
    EXPECT_NE(vcd.find("pa0"), std::string::npos);
    EXPECT_EQ(
        monitor->exportTo(QString::fromStdString(dir.path + "/no/such/dir.txt"), ExportFormat::Text).empty(),
        false);
}

// Copy takes the rows selected and only those, in their order, however the selection was made;
// with none selected the clipboard keeps what it had.
TEST_F(MonitorPanelTest, CopyTakesTheSelectedRowsOnly) {
    window->showMonitor(true);
    lcdDemo();
    monitor->updateRows();
    ASSERT_GE(monitor->model()->rowCount(), 12);
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    monitor->copySelection();
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
    EXPECT_EQ(monitor->findChild<QLabel*>(QStringLiteral("MonitorStatus"))->text(),
              QStringLiteral("Copy: no rows selected"));

    auto* selection = monitor->table()->selectionModel();
    const auto pick = [&](int row) {
        selection->select(monitor->model()->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    for (int row : {9, 2, 3, 11}) pick(row);
    monitor->copySelection();
    std::string expected;
    for (int row : {2, 3, 9, 11}) expected += monitor->model()->rowAt(row).text() + "\n";
    EXPECT_EQ(clipboard->text().toStdString(), expected);
}

TEST(HistoryRuns, SelectedNumbersBecomeRunsAndBoundedPieces) {
    using board::app::RecordRun;
    using Runs = std::vector<RecordRun>;
    const struct {
        std::vector<std::uint64_t> numbers;
        Runs runs;
    } cases[] = {
        {{}, {}},
        {{7}, {{7, 7}}},
        {{5, 3, 4, 9, 4, 10}, {{3, 5}, {9, 10}}},
        {{0, 2, 4}, {{0, 0}, {2, 2}, {4, 4}}},
        {{UINT64_MAX, UINT64_MAX - 1}, {{UINT64_MAX - 1, UINT64_MAX}}},
    };
    for (const auto& c : cases) EXPECT_EQ(board::app::RunsOf(c.numbers), c.runs);

    const struct {
        Runs runs;
        std::uint64_t most;
        Runs pieces;
    } splits[] = {
        {{{1, 10}}, 4, {{1, 4}, {5, 8}, {9, 10}}},
        {{{1, 8}}, 4, {{1, 4}, {5, 8}}},
        {{{1, 3}, {7, 7}}, 4, {{1, 3}, {7, 7}}},
        {{{0, 2}}, 1, {{0, 0}, {1, 1}, {2, 2}}},
        {{{UINT64_MAX - 4, UINT64_MAX}},
         2,
         {{UINT64_MAX - 4, UINT64_MAX - 3}, {UINT64_MAX - 2, UINT64_MAX - 1}, {UINT64_MAX, UINT64_MAX}}},
        {{{5, 9}}, 0, {{5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}},
    };
    for (const auto& c : splits) EXPECT_EQ(board::app::SplitRuns(c.runs, c.most), c.pieces);
}

}  // namespace
