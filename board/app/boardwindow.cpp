/*
 * Runs the board window. It builds one BoardView pane per served board and, when there is at least
 * one, a separate bus monitor window for the first board. A 16 ms timer repaints every pane, and
 * so does each travel in the monitor. Each view signal is forwarded into its board inside the
 * server's withBoard, stamped with monotonic time. Placement goes through setFrame, which stores
 * the outer rectangle in placed_ and applies it with a guessed frame; after each show, fitFrame
 * polls for the real margins and applies placed_ again. Moves and resizes are saved to the
 * settings only after placeBesideProgram has set memory_, and only with a single board.
 */
#include "board/app/boardwindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>

#include "board/app/monitorpanel.h"
#include "board/app/placement.h"
#include "board/view/boardview.h"
#include "common/platform/platform.h"
#include "common/wire/boardsocket.h"

namespace board::app {

namespace {
constexpr auto kRefreshInterval = std::chrono::milliseconds(16);  // about 60 Hz
constexpr auto kRememberAfter = std::chrono::milliseconds(500);   // once a drag has settled
// A guess at the window manager's frame until the real one is known.
constexpr QMargins kLikelyFrame{1, 24, 1, 1};
constexpr auto kFrameCheckInterval = std::chrono::milliseconds(50);
constexpr int kFrameChecks = 40;  // two seconds for the window manager to frame the window
const QString kGeometryKey = QStringLiteral("window/geometry");

// Every input and every snapshot is stamped from this one monotonic nanosecond clock, so board
// times compare across panes and events.
Time now() {
    return Time(boardlink::MonotonicNs());
}
}  // namespace

// The empty program name is checked before the count of programs. With 2 programs and "demo" the
// result is "port - demo"; with 0 programs and "demo" it is "port - no program connected (last:
// demo)"; with an empty name it is the plain no-program caption whatever the count.
QString BoardTitle(std::uint16_t base, const std::string& lastProgram, int programsConnected) {
    const QString port = QString::fromStdString(boardlink::PortLabel(base));
    const QString program = QString::fromStdString(lastProgram);
    if (programsConnected > 0 && !program.isEmpty()) return port + QStringLiteral(" - ") + program;
    if (program.isEmpty()) return port + QStringLiteral(" - no program connected");
    return port + QStringLiteral(" - no program connected (last: %1)").arg(program);
}

// Names keep the given order and are not deduplicated. {"a","b","c"} becomes "a, b and c use this
// board", and a single name takes "uses".
QString CloseQuestion(const std::vector<std::string>& programs) {
    if (programs.empty()) return {};
    QStringList names;
    for (const std::string& p : programs) names << QString::fromStdString(p);
    const QString who = names.size() == 1 ? names.front()
                                          : names.mid(0, names.size() - 1).join(QStringLiteral(", ")) +
                                                QStringLiteral(" and ") + names.back();
    return QStringLiteral(
               "%1 %2 this board. Close it anyway?\n\nA program started from the menu starts "
               "the board again the next time it uses the port; until then its writes are lost.")
        .arg(who, names.size() == 1 ? QStringLiteral("uses") : QStringLiteral("use"));
}

BoardWindow::BoardWindow(const std::vector<host::BoardServer*>& servers, QWidget* parent) : QWidget(parent) {
    // Cancel is the default button, and only an explicit Close answers yes.
    askToClose = [this](const QString& question) {
        return QMessageBox::question(this, QStringLiteral("Close the board"), question,
                                     QMessageBox::Close | QMessageBox::Cancel,
                                     QMessageBox::Cancel) == QMessageBox::Close;
    };
    setWindowTitle(QStringLiteral("VANTIX-5 board"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    monitorButton_ = new QToolButton(this);
    monitorButton_->setObjectName(QStringLiteral("BusMonitorButton"));
    monitorButton_->setText(QStringLiteral("Bus monitor"));
    monitorButton_->setToolTip(
        QStringLiteral("Every bus operation in words, and the board as it was at any of them"));
    monitorButton_->setCheckable(true);
    outer->addWidget(monitorButton_, 0, Qt::AlignLeft);
    layout_ = new QHBoxLayout;
    layout_->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(layout_, 1);
    // All panes exist before the monitor is made, and the monitor follows only the first server.
    for (host::BoardServer* s : servers) addPane(s);
    if (!servers.empty()) {
        // A window of its own beside the program, as a debugger's or analyser's tool windows are:
        // the board window keeps its size, and the monitor takes the room the program leaves.
        monitor_ = new MonitorPanel(servers.front(), this);
        // The Window flag makes the panel a top-level window while this widget stays its parent
        // and owner.
        monitor_->setWindowFlag(Qt::Window);
        monitor_->setWindowTitle(
            QStringLiteral("Bus monitor - %1")
                .arg(QString::fromStdString(boardlink::PortLabel(servers.front()->base()))));
        monitor_->hide();
        connect(monitorButton_, &QToolButton::toggled, this, &BoardWindow::showMonitor);
        // Closing the monitor's own window unchecks the button through showMonitor.
        connect(monitor_, &MonitorPanel::closed, this, [this] { showMonitor(false); });
        // A travel in the monitor repaints at once rather than waiting up to 16 ms for the timer.
        connect(monitor_, &MonitorPanel::travelledChanged, this, &BoardWindow::refresh);
    }
    connect(&refreshTimer_, &QTimer::timeout, this, &BoardWindow::refresh);
    refreshTimer_.start(kRefreshInterval);
    rememberTimer_.setSingleShot(true);
    connect(&rememberTimer_, &QTimer::timeout, this, &BoardWindow::remember);
    // Paints the panes once so they are not blank until the first timer tick.
    refresh();
}

void BoardWindow::addPane(host::BoardServer* server) {
    // The view is parented to this window, which owns it; the server pointer is not owned.
    Pane pane{server, new view::BoardView(this)};
    layout_->addWidget(pane.view);
    wire(pane);
    panes_.push_back(pane);
}

void BoardWindow::showMonitor(bool shown) {
    if (!monitor_) return;
    // Keeps the button in step when the call comes from the monitor's closed signal. The toggled
    // signal this may emit re-enters showMonitor, and that call stops at the visibility check
    // below.
    monitorButton_->setChecked(shown);
    if (shown == monitor_->isVisible()) return;
    // A monitor that is hidden is never left paused.
    if (!shown) monitor_->setPaused(false);
    if (shown) placeMonitor();
    monitor_->setVisible(shown);
}

void BoardWindow::placeMonitor() {
    const QRect area = availableArea();
    // PlaceMonitor works in outer frame rectangles, but setGeometry takes the client area, so the
    // frame is removed first.
    const QRect outer = PlaceMonitor(area, CentredProgramWindow(area), frameGeometry());
    // The window manager frames the monitor as it frames the board window.
    const QWindow* w = windowHandle();
    const QMargins frame = w && isVisible() && !w->frameMargins().isNull() ? w->frameMargins() : kLikelyFrame;
    monitor_->setGeometry(outer.marginsRemoved(frame));
}

void BoardWindow::closeEvent(QCloseEvent* event) {
    std::vector<std::string> programs;
    // Gathers the connected program names of every board, each read under that board's withBoard.
    for (const Pane& pane : panes_)
        pane.server->withBoard([&](const host::HostedBoard& h) {
            programs.insert(programs.end(), h.connected.begin(), h.connected.end());
        });
    if (const QString question = CloseQuestion(programs);
        !question.isEmpty() && askToClose && !askToClose(question)) {
        event->ignore();
        return;
    }
    // The monitor's window goes with the board's.
    if (monitor_) monitor_->hide();
    QWidget::closeEvent(event);
}

void BoardWindow::addBoard(host::BoardServer* server) {
    // Taken before the new pane exists, so dividing by the previous count gives one board's width.
    // For example, 1200 wide with two boards gives 600 per board when a third is added.
    const QRect before = frameGeometry();
    addPane(server);
    refresh();
    if (!isVisible()) return;
    // The panes share the wider window and scale; it never grows past the screen.
    QRect oneBoard = before;
    oneBoard.setWidth(before.width() / (boardCount() - 1));
    setFrame(WidenedFor(oneBoard, boardCount(), availableArea()));
    // The board window's frame has just changed, so a visible monitor is placed again beside it.
    if (monitor_ && monitor_->isVisible()) placeMonitor();
}

void BoardWindow::wire(const Pane& pane) {
    host::BoardServer* s = pane.server;
    view::BoardView* v = pane.view;
    // Each lambda captures the server pointer by value, not the Pane. The Pane is a reference that
    // addPane's later push_back into panes_ may leave dangling.
    connect(v, &view::BoardView::dipSwitchToggled, this, [s](int index, bool on) {
        s->withBoard([&](host::HostedBoard& h) { h.board.setDipSwitch(index, on, now()); });
    });
    connect(v, &view::BoardView::dcInputToggled, this, [s](int index, bool on) {
        s->withBoard([&](host::HostedBoard& h) { h.board.setDcInput(index, on, now()); });
    });
    connect(v, &view::BoardView::keyChanged, this, [s](char key, bool down) {
        s->withBoard([&](host::HostedBoard& h) { h.board.setKey(key, down, now()); });
    });
    connect(v, &view::BoardView::knobChanged, this, [s](int channel, double volts) {
        s->withBoard([&](host::HostedBoard& h) { h.board.setKnob(channel, volts, now()); });
    });
    connect(v, &view::BoardView::moduleChosen, this, [s](std::optional<ModuleKind> kind) {
        // A module choice goes to the hosted board, not to the board itself.
        s->withBoard([&](host::HostedBoard& h) { h.chooseModule(kind, now()); });
    });
    connect(v, &view::BoardView::clearWarnings, this,
            [s] { s->withBoard([](host::HostedBoard& h) { h.board.clearWarnings(); }); });
}

void BoardWindow::refresh() {
    for (const Pane& pane : panes_) {
        QString title;
        bool automatic = true;
        // The title, the automatic flag and the snapshot are read in one withBoard call, so all
        // three agree.
        const Snapshot snapshot = pane.server->withBoard([&](host::HostedBoard& h) {
            title = BoardTitle(pane.server->base(), h.program, h.programsConnected());
            automatic = h.automatic;
            return h.board.snapshot(now());
        });
        // Travelling back in the first board's history shows the board as it was then.
        const bool travelling = monitor_ && monitor_->isVisible() && pane.server == panes_.front().server &&
                                monitor_->travelled();
        if (travelling) title += QStringLiteral(" - as it was after #%1").arg(*monitor_->selected());
        pane.view->setBoardTitle(title);
        pane.view->setAutomaticModule(automatic);
        // The current snapshot is still taken while travelling, then shown only when not
        // travelling.
        pane.view->showSnapshot(travelling ? *monitor_->travelled() : snapshot);
    }
}

QRect BoardWindow::availableArea() const {
    const QScreen* s = QGuiApplication::primaryScreen();
    // With no primary screen, a fixed 1280 by 1024 area stands in.
    return s ? s->availableGeometry() : QRect(0, 0, 1280, 1024);
}

void BoardWindow::placeBesideProgram(QSettings* memory) {
    // Clearing memory_ first means the moves and resizes caused by setFrame below start no save.
    memory_ = nullptr;  // the place taken here is not the user's
    const QRect available = availableArea();
    std::optional<QRect> remembered;
    if (memory && memory->contains(kGeometryKey)) remembered = memory->value(kGeometryKey).toRect();
    const QRect oneBoard = PlaceBoard(available, CentredProgramWindow(available), remembered);
    setFrame(WidenedFor(oneBoard, boardCount(), available));
    memory_ = memory;
    // Drops any pending save, so the place computed here is not stored as the user's.
    rememberTimer_.stop();
}

// The frame's margins are the window manager's, known only once it has framed the window: until
// then a likely frame, and the same outer place again when the real one turns up.
void BoardWindow::setFrame(const QRect& outer) {
    // placed_ keeps the outer rectangle so fitFrame can apply it again with the real margins.
    placed_ = outer;
    const QWindow* w = windowHandle();
    const QMargins frame = w && isVisible() && !w->frameMargins().isNull() ? w->frameMargins() : kLikelyFrame;
    setGeometry(outer.marginsRemoved(frame));
}

void BoardWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each show restarts the budget: 40 checks at 50 ms give two seconds.
    frameChecks_ = kFrameChecks;
    QTimer::singleShot(kFrameCheckInterval, this, &BoardWindow::fitFrame);
}

void BoardWindow::fitFrame() {
    const QWindow* w = windowHandle();
    // Nothing has been placed yet, so there is nothing to correct.
    if (placed_.isNull() || !w) return;
    const QMargins frame = w->frameMargins();
    if (frame.isNull()) {
        // The frame is still unknown, so another check is scheduled until the budget runs out.
        if (--frameChecks_ > 0) QTimer::singleShot(kFrameCheckInterval, this, &BoardWindow::fitFrame);
        return;
    }
    // If the real frame equals the guess, the first setGeometry was already right; likewise if the
    // frame already matches placed_.
    if (frame != kLikelyFrame && frameGeometry() != placed_) setGeometry(placed_.marginsRemoved(frame));
}

void BoardWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Each move restarts the 500 ms timer, so only the place where a drag settles is saved.
    if (memory_) rememberTimer_.start(kRememberAfter);
}

void BoardWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (memory_) rememberTimer_.start(kRememberAfter);
}

void BoardWindow::remember() {
    // Only a one-board geometry is stored, since placeBesideProgram reads it back as one board's
    // place and then widens it.
    if (!memory_ || boardCount() != 1 || !isVisible()) return;
    memory_->setValue(kGeometryKey, frameGeometry());
}

}  // namespace board::app
