#pragma once
// The board window: one board view per served address, repainted 60 times a second at the
// board's current time, with the user's inputs applied to the board under its lock. It opens
// beside the program that started it and remembers where the user last had it.

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/host/boardserver.h"

class QHBoxLayout;
class QSettings;
class QToolButton;

namespace board::view {
class BoardView;
}

namespace board::app {

class MonitorPanel;

// A pane's caption: the port and the program connected now, or that none is, naming the last.
QString BoardTitle(std::uint16_t base, const std::string& lastProgram, int programsConnected);

// What closing the board asks while programs use it, naming them; empty when none does.
QString CloseQuestion(const std::vector<std::string>& programs);

class BoardWindow : public QWidget {
    Q_OBJECT
public:
    explicit BoardWindow(const std::vector<host::BoardServer*>& servers, QWidget* parent = nullptr);

    // Paints every board as it is now.
    void refresh();
    // A pane for a board opened while the window runs; the window widens within the screen.
    void addBoard(host::BoardServer* server);
    int boardCount() const { return static_cast<int>(panes_.size()); }
    // The bus monitor of the first board, in a window of its own, shown or hidden with the window's
    // Bus monitor button (closing its window hides it too).
    MonitorPanel* monitor() const { return monitor_; }
    void showMonitor(bool shown);

    // Takes the place the user last gave the window (from memory, if any) or the one beside the
    // centred program window, and keeps the user's moves and resizes there from now on.
    void placeBesideProgram(QSettings* memory);

    // Asks the user whether to close while programs use a board; yes by default through a
    // message box. Tests give their own answer.
    std::function<bool(const QString& question)> askToClose;

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Pane {
        host::BoardServer* server;
        view::BoardView* view;
    };
    void addPane(host::BoardServer* server);
    void wire(const Pane& pane);
    QRect availableArea() const;
    // The monitor's window where the program and the boards leave room for it.
    void placeMonitor();
    void setFrame(const QRect& outer);
    void remember();
    void fitFrame();

    QHBoxLayout* layout_ = nullptr;
    QToolButton* monitorButton_ = nullptr;
    MonitorPanel* monitor_ = nullptr;
    std::vector<Pane> panes_;
    QTimer refreshTimer_;
    QSettings* memory_ = nullptr;
    QRect placed_;  // the frame asked for, set again once the window manager's frame is known
    QTimer rememberTimer_;
    int frameChecks_ = 0;
};

}  // namespace board::app
