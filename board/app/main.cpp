// vantix-board: the virtual VANTIX-5 board. A board on LPT1, and with --lpt2 a second one on LPT2,
// each listening for programs and for control scripts; a window shows them, or none with --headless.
// With a board already running on LPT1, --lpt2 has that board open LPT2 in its window instead.
// The board runs until its window closes (headless: until SIGINT or SIGTERM).

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QMetaObject>
#include <QSettings>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "board/app/boardwindow.h"
#include "board/app/servedboards.h"
#include "common/platform/displaycheck.h"
#include "common/platform/platform.h"
#include "common/platform/realtime.h"
#include "common/platform/termination.h"
#include "common/wire/addresses.h"
#include "common/wire/boardsocket.h"

#ifndef VANTIX_VERSION
#define VANTIX_VERSION "0.0.0"
#endif

namespace {
const QString kName = QStringLiteral("vantix-board");
}  // namespace

int main(int argc, char** argv) {
    // The command line first, without an application object: help and version need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCoreApplication::setApplicationName(kName);
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTIX_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The virtual VANTIX-5 trainer board. Programs started with --io virtual (the default) connect to "
        "it;\n"
        "vantix-boardctl scripts it. Sockets live in $XDG_RUNTIME_DIR/vantix5 (or /tmp/vantix5-<uid>)."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption lpt2(
        QStringLiteral("lpt2"),
        QStringLiteral("Also run a second board on LPT2 (0x278); with a board already running on LPT1, "
                       "open LPT2 in that board's window."));
    const QCommandLineOption headlessOption(QStringLiteral("headless"),
                                            QStringLiteral("No window; run until SIGINT or SIGTERM."));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QStringLiteral("Say which priority the thread of the sound and the views runs at: "
                       "real-time (from RLIMIT_RTPRIO, CAP_SYS_NICE or RealtimeKit) or "
                       "normal, and why."));
    const QCommandLineOption monitorOption(QStringLiteral("monitor"),
                                           QStringLiteral("Open the window with the bus monitor shown."));
    parser.addOption(lpt2);
    parser.addOption(headlessOption);
    parser.addOption(verbose);
    parser.addOption(monitorOption);
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        const QString error =
            parser.errorText().isEmpty() ? QStringLiteral("unexpected argument") : parser.errorText();
        std::fprintf(stderr, "vantix-board: %s\n", qPrintable(error));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"), kName)), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("vantix-board %s\n", VANTIX_VERSION);
        return 0;
    }
    const bool headless = parser.isSet(headlessOption);

    const boardlink::SocketDirectory directory = boardlink::BoardSocketDirectory();
    if (directory.path.empty()) {
        std::fprintf(stderr, "vantix-board: %s\n", directory.error.c_str());
        return 1;
    }
    if (parser.isSet(lpt2)) {
        if (const auto answer = board::app::AskRunningBoardForLpt2(directory.path)) {
            if (!answer->empty()) {
                std::fprintf(stderr, "vantix-board: %s\n", answer->c_str());
                return 1;
            }
            std::printf("vantix-board: LPT2 (0x278) opened in the board running on LPT1\n");
            return 0;
        }
    }

    std::unique_ptr<QCoreApplication> app;
    if (!headless)
        app = boardlink::MakeWindowedApplication(
            argc, argv, kName.toStdString(), "--headless runs the board without one",
            boardlink::BoardStartFailurePath(
                directory.path, parser.isSet(lpt2) ? boardlink::Lpt2Address : boardlink::Lpt1Address));
    if (!app) app = std::make_unique<QCoreApplication>(argc, argv);

    board::app::ServedBoards boards(directory.path);
    for (std::uint16_t base : {boardlink::Lpt1Address, boardlink::Lpt2Address}) {
        if (base == boardlink::Lpt2Address && !parser.isSet(lpt2)) break;
        if (const std::string error = boards.open(base); !error.empty()) {
            std::fprintf(stderr, "vantix-board: %s\n", error.c_str());
            return 1;
        }
    }
    boardlink::QuitOnTerminationSignals(*app);
    boardlink::TightenTimerSlack();
    std::unique_ptr<QSettings> memory;
    std::unique_ptr<board::app::BoardWindow> window;
    if (!headless) {
        memory = std::make_unique<QSettings>(QStringLiteral("vantix5"), kName);
        window = std::make_unique<board::app::BoardWindow>(boards.boards());
        window->placeBesideProgram(memory.get());
        // A board opened on request comes from a serving thread: its pane is added on this one.
        board::app::BoardWindow* shown = window.get();
        boards.setOnOpened([shown](board::host::BoardServer& server) {
            QMetaObject::invokeMethod(
                shown, [shown, &server] { shown->addBoard(&server); }, Qt::QueuedConnection);
        });
        window->show();
        if (parser.isSet(monitorOption)) window->showMonitor(true);
    }
    // The thread that plays the speaker's tone and draws the modules, at real-time priority once
    // the board is up: a long start (fonts, a slow PC) never meets the real-time CPU limit.
    const bool sayPriority = parser.isSet(verbose);
    QTimer::singleShot(0, app.get(), [sayPriority] {
        boardlink::RequestRealtimeFor(kName.toStdString(), false, sayPriority);
    });
    const int code = QCoreApplication::exec();
    boards.setOnOpened(nullptr);
    window.reset();
    boards.stopAll();
    return code;
}
