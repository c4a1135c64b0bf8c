#include "boardlink/frame/app.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <utility>

#include "boardlink/bus/bus.h"
#include "boardlink/ports/backends.h"
#include "common/platform/displaycheck.h"
#include "common/platform/platform.h"
#include "common/platform/realtime.h"
#include "common/platform/termination.h"

#ifndef VANTIX_VERSION
#define VANTIX_VERSION "0.0.0"
#endif

namespace boardlink {

namespace {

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

// Runs an action once, when the window it watches is first exposed.
class FirstExpose : public QObject {
public:
    FirstExpose(QObject* parent, std::function<void()> action)
        : QObject(parent), action_(std::move(action)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(watched);
        if (action_ && event->type() == QEvent::Expose && window && window->isExposed())
            std::exchange(action_, nullptr)();
        return false;
    }

private:
    std::function<void()> action_;
};

}  // namespace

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
        // From here on SIGINT and SIGTERM end the program as closing its window does, also while it
        // is still starting: the trace is then complete.
        QuitOnTerminationSignals(*application);
        return QString();
    };
    if (auto code = PrepareRun(argc, argv, {}, parsed, backend, {}, openDisplay)) return *code;
    SetPortIo(&backend->port());
    QApplication& app = *application;
    TightenTimerSlack();

    applyClassicLook(app);
    if (!program.applicationTitle.isEmpty()) SetApplicationTitle(program.applicationTitle);

    int code = 0;
    {
        std::unique_ptr<DemoForm> form = program.createForm();
        form->centreOnScreen();
        // Real-time priority once the window is up: a start-up that runs long without sleeping
        // (fonts, plugins, a slow PC) is then over, and never meets the real-time CPU limit.
        auto* priority = new FirstExpose(&app, [&parsed] {
            RequestRealtimeFor(QCoreApplication::applicationName().toLocal8Bit().toStdString(),
                               parsed.options.exactTiming, parsed.options.verbose);
        });
        form->winId();
        form->windowHandle()->installEventFilter(priority);
        // For start-up measurements (VANTIX_EXIT_WHEN_SHOWN=1): once the window is exposed, one
        // line "shown <monotonic ns>" on stderr, and the program ends.
        if (qEnvironmentVariableIntValue("VANTIX_EXIT_WHEN_SHOWN") == 1)
            form->windowHandle()->installEventFilter(new FirstExpose(&app, [] {
                std::fprintf(stderr, "shown %lld\n", static_cast<long long>(MonotonicNs()));
                std::fflush(stderr);
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            }));
        form->show();
        code = QApplication::exec();
    }
    SetPortIo(nullptr);
    return code;
}

}  // namespace boardlink
