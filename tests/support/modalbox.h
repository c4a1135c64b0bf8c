#pragma once
// Watches for modal message boxes while a test drives a window, records what each showed and
// closes it with its default button, as a user clicking "OK" would.

#include <QMessageBox>
#include <QString>
#include <QTimer>
#include <vector>

namespace testsupport {

struct ShownBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
    int buttonCount;
};

class ModalBoxWatcher {
public:
    ModalBoxWatcher();
    std::vector<ShownBox> boxes;

private:
    void poll();
    QTimer timer_;
};

}  // namespace testsupport
