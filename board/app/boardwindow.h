#pragma once
// The board window: one board view per served address, repainted 60 times a second at the
// board's current time, with the user's inputs applied to the board under its lock.

#include <QTimer>
#include <QWidget>
#include <vector>

#include "boardserver.h"

namespace board::view {
class BoardView;
}

namespace board::app {

class BoardWindow : public QWidget {
    Q_OBJECT
public:
    explicit BoardWindow(const std::vector<server::BoardServer*>& servers, QWidget* parent = nullptr);

    // Paints every board as it is now.
    void refresh();

private:
    struct Pane {
        server::BoardServer* server;
        view::BoardView* view;
    };
    void wire(const Pane& pane);

    std::vector<Pane> panes_;
    QTimer refreshTimer_;
};

}  // namespace board::app
