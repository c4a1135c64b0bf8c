#pragma once
// Each module's page in the board window: its widget on the pages, how a snapshot shows on it,
// and what the wiring line under it adds about working its inputs. A new module's view is its
// widget (modulewidgets.h, inputwidgets.h) and its case in MakeModulePage.

#include <QString>
#include <QWidget>
#include <functional>

#include "board/model/modulekind.h"
#include "board/model/snapshot.h"

namespace board::view {

struct ModulePage {
    QWidget* widget = nullptr;                  // named for tests: "LedBank", "Keypad", ...
    std::function<void(const Snapshot&)> show;  // brings the page up to date; null: nothing to show
    QString hint;                               // after the wiring line: "(click to flip)"
};

// Where a page's inputs report what the user does.
struct PageInputs {
    std::function<void(int index, bool on)> dipSwitch;  // switch 1..4 as index 0..3
    std::function<void(int index, bool on)> dcInput;    // input 1..4 as index 0..3
    std::function<void(int position, bool down)> key;   // a key under the mouse, by position
    std::function<void(int channel, double volts)> knob;
};

// The page of one kind of module, its inputs wired to inputs.
ModulePage MakeModulePage(ModuleKind kind, const PageInputs& inputs);

}  // namespace board::view
