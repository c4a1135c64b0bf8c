#include "boardwindow.h"

#include <QHBoxLayout>
#include <chrono>

#include "boardsocket.h"
#include "boardview.h"
#include "platform.h"

namespace board::app {

namespace {
constexpr auto kRefreshInterval = std::chrono::milliseconds(16);  // about 60 Hz
Time now() {
    return Time(boardlink::MonotonicNs());
}
}  // namespace

BoardWindow::BoardWindow(const std::vector<server::BoardServer*>& servers, QWidget* parent)
    : QWidget(parent) {
    setWindowTitle(QStringLiteral("VANTIX-5 board"));
    auto* layout = new QHBoxLayout(this);
    for (server::BoardServer* s : servers) {
        Pane pane{s, new view::BoardView(this)};
        layout->addWidget(pane.view);
        wire(pane);
        panes_.push_back(pane);
    }
    connect(&refreshTimer_, &QTimer::timeout, this, &BoardWindow::refresh);
    refreshTimer_.start(kRefreshInterval);
    refresh();
}

void BoardWindow::wire(const Pane& pane) {
    server::BoardServer* s = pane.server;
    view::BoardView* v = pane.view;
    connect(v, &view::BoardView::dipSwitchToggled, this, [s](int index, bool on) {
        s->withBoard([&](server::HostedBoard& h) { h.board.setDipSwitch(index, on); });
    });
    connect(v, &view::BoardView::dcInputToggled, this, [s](int index, bool on) {
        s->withBoard([&](server::HostedBoard& h) { h.board.setDcInput(index, on); });
    });
    connect(v, &view::BoardView::keyChanged, this, [s](char key, bool down) {
        s->withBoard([&](server::HostedBoard& h) { h.board.setKey(key, down); });
    });
    connect(v, &view::BoardView::knobChanged, this, [s](int channel, double volts) {
        s->withBoard([&](server::HostedBoard& h) { h.board.setKnob(channel, volts); });
    });
    connect(v, &view::BoardView::moduleChosen, this, [s](std::optional<ModuleKind> kind) {
        s->withBoard([&](server::HostedBoard& h) { h.chooseModule(kind, now()); });
    });
    connect(v, &view::BoardView::clearWarnings, this,
            [s] { s->withBoard([](server::HostedBoard& h) { h.board.clearWarnings(); }); });
}

void BoardWindow::refresh() {
    for (const Pane& pane : panes_) {
        QString title = QString::fromStdString(boardlink::PortLabel(pane.server->base()));
        bool automatic = true;
        const Snapshot snapshot = pane.server->withBoard([&](server::HostedBoard& h) {
            if (!h.program.empty()) title += QStringLiteral(" - ") + QString::fromStdString(h.program);
            automatic = h.automatic;
            return h.board.snapshot(now());
        });
        pane.view->setBoardTitle(title);
        pane.view->setAutomaticModule(automatic);
        pane.view->showSnapshot(snapshot);
    }
}

}  // namespace board::app
