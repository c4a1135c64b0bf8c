#pragma once
// Ending a Qt process cleanly on SIGINT and SIGTERM: the programs and the board process alike.

#include <QCoreApplication>

namespace boardlink {

// SIGINT and SIGTERM end the application's event loop as closing its window does.
void QuitOnTerminationSignals(QCoreApplication& app);

}  // namespace boardlink
