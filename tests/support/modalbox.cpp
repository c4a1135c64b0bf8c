#include "tests/support/modalbox.h"

#include <QAbstractButton>
#include <QApplication>

namespace testsupport {

ModalBoxWatcher::ModalBoxWatcher() {
    // The box runs its own event loop; this timer is served by it.
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
}

void ModalBoxWatcher::poll() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) return;
    boxes.push_back({box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())});
    box->buttons().first()->click();
}

}  // namespace testsupport
