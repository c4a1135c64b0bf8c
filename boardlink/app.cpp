#include "app.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWindow>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "bus.h"
#include "backends.h"
#include "displaycheck.h"
#include "platform.h"

#ifndef VANTIX_VERSION
#define VANTIX_VERSION "0.0.0"
#endif

namespace boardlink {

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
    const char byte = 1;
    // Only async-signal-safe work here: the event loop picks the byte up and quits.
    [[maybe_unused]] auto n = ::write(g_signalPipe[1], &byte, 1);
}

// SIGINT and SIGTERM end the message loop as closing the window does, so the trace is complete.
void quitOnTerminationSignals(QCoreApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char byte;
        [[maybe_unused]] auto n = ::read(g_signalPipe[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// The classic look: the Windows style and MS Sans Serif, 11 pixels high, where the font is installed.
void applyClassicLook(QApplication& app) {
    if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows"))) {
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
    }
    QFont font(QStringLiteral("Sans Serif"));
    const QString msSansSerif = QStringLiteral("/usr/share/wine/fonts/ms_sans_serif.ttf");
    if (QFile::exists(msSansSerif)) {
        const int id = QFontDatabase::addApplicationFont(msSansSerif);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) font = QFont(families.first());
    }
    font.setPixelSize(11);
    app.setFont(font);
}

// For start-up measurements (VANTIX_EXIT_WHEN_SHOWN=1): once the window is exposed, one line
// "shown <monotonic ns>" on stderr, and the program ends.
class ShownReporter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window && window->isExposed() && !told_) {
            told_ = true;
            std::fprintf(stderr, "shown %lld\n", static_cast<long long>(MonotonicNs()));
            std::fflush(stderr);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool told_ = false;
};

}  // namespace

void QuitOnTerminationSignals(QCoreApplication& app) { quitOnTerminationSignals(app); }

int RunDemo(int argc, char** argv, const DemoProgram& program) {
    // The command line is checked first: help and version need no display. The application
    // object comes next, before the backend opens: without a display the program ends in one
    // line before it starts a board. A bad start opens no window.
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTIX_VERSION));
    ParseOutcome parsed;
    std::unique_ptr<OpenedBackend> backend;
    std::unique_ptr<QApplication> application;
    const auto openDisplay = [&](const ParseOutcome&) {
        application = MakeWindowedApplication(argc, argv, QCoreApplication::applicationName().toStdString());
        return QString();
    };
    if (auto code = PrepareRun(argc, argv, {}, parsed, backend, openDisplay)) return *code;
    SetPortIo(&backend->port());
    QApplication& app = *application;
    TightenTimerSlack();

    quitOnTerminationSignals(app);
    applyClassicLook(app);
    if (!program.applicationTitle.isEmpty()) SetApplicationTitle(program.applicationTitle);

    int code = 0;
    {
        std::unique_ptr<DemoForm> form = program.createForm();
        form->centreOnScreen();
        if (qEnvironmentVariableIntValue("VANTIX_EXIT_WHEN_SHOWN") == 1) {
            form->winId();  // the native window exists, so its expose can be seen
            form->windowHandle()->installEventFilter(new ShownReporter(&app));
        }
        form->show();
        code = QApplication::exec();
    }
    SetPortIo(nullptr);
    return code;
}

}  // namespace boardlink
