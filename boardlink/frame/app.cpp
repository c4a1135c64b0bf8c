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

#include "boardlink/bus/bus.h"
#include "boardlink/platform/displaycheck.h"
#include "boardlink/platform/platform.h"
#include "boardlink/platform/realtime.h"
#include "boardlink/platform/termination.h"
#include "boardlink/ports/backends.h"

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

int RunDemo(int argc, char** argv, const DemoProgram& program) {
    // The command line is checked first: help and version need no display. The application
    // object comes next, before the backend opens: without a display the program ends in one
    // line before it starts a board. A bad start opens no window.
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTIX_VERSION));
    ParseOutcome parsed;
    std::unique_ptr<OpenedBackend> backend;
    std::unique_ptr<QApplication> application;
    // The priority comes before the backend opens: direct I/O gives up CAP_SYS_NICE as it does.
    const auto openDisplay = [&](const ParseOutcome& outcome) {
        application = MakeWindowedApplication(argc, argv, QCoreApplication::applicationName().toStdString());
        const RealtimeOutcome priority = RequestRealtime(outcome.options.exactTiming);
        if (outcome.options.verbose)
            std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                         priority.describe().c_str());
        return QString();
    };
    if (auto code = PrepareRun(argc, argv, {}, parsed, backend, openDisplay)) return *code;
    SetPortIo(&backend->port());
    QApplication& app = *application;
    TightenTimerSlack();

    QuitOnTerminationSignals(app);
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
