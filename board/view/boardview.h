#pragma once
// The board as a student sees it: the PPI port indicator, the connected module drawn large, the
// inputs to press and turn, a module selector and the warnings. It paints snapshots of the model
// and reports what the user does; whoever owns the board applies the inputs to it.

#include <QWidget>
#include <memory>
#include <optional>

#include "board/model/modulekind.h"
#include "board/model/snapshot.h"

namespace board::view {

class BoardView : public QWidget {
    Q_OBJECT
public:
    explicit BoardView(QWidget* parent = nullptr);
    ~BoardView() override;

    // Shows the board as it is in the snapshot (called about 60 times a second while running).
    void showSnapshot(const Snapshot& snapshot);
    // A caption for the board, e.g. "LPT1 (0x378) - led-demo".
    void setBoardTitle(const QString& title);
    // Whether the module follows the connecting program ("Automatic") or was chosen by hand.
    void setAutomaticModule(bool automatic);

signals:
    void dipSwitchToggled(int index, bool on);  // switch 1..4 as index 0..3
    void dcInputToggled(int index, bool on);    // input 1..4 as index 0..3
    void keyChanged(char key, bool down);       // '0'..'9', 'A', 'B'
    void knobChanged(int channel, double volts);
    // A module picked by hand, or nothing for "Automatic" (follow the connecting program).
    void moduleChosen(std::optional<board::ModuleKind> module);
    void clearWarnings();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void showModule(ModuleKind module);
    void showWarnings(const Snapshot& snapshot);
    void showKeys();
    void pressKey(int source, int position);
    void releaseKey(int source, int position);

    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace board::view
