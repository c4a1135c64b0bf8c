// vantix-board: the virtual VANTIX-5 board. A board on LPT1, and with --lpt2 a second one on LPT2,
// each listening for programs and for control scripts; a window shows them, or none with --headless.
// The board runs until its window closes (headless: until SIGINT or SIGTERM).

#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app.h"
#include "boardserver.h"
#include "boardsocket.h"
#include "bus.h"
#include "platform.h"
#ifdef VANTIX_BOARD_WINDOW
#include "boardwindow.h"
#endif

#ifndef VANTIX_VERSION
#define VANTIX_VERSION "0.0.0"
#endif

namespace {

bool askedHeadless(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0) return true;
#ifdef VANTIX_BOARD_WINDOW
    return false;
#else
    return true;  // built without the board window
#endif
}

}  // namespace

int main(int argc, char** argv) {
    const bool headless = askedHeadless(argc, argv);
    std::unique_ptr<QCoreApplication> app = headless ? std::make_unique<QCoreApplication>(argc, argv)
                                                     : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vantix-board"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTIX_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The virtual VANTIX-5 trainer board. Programs started with --io virtual (the default) connect to "
        "it;\n"
        "vantix-boardctl scripts it. Sockets live in $XDG_RUNTIME_DIR/vantix5 (or /tmp/vantix5-<uid>)."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption lpt2(QStringLiteral("lpt2"),
                                  QStringLiteral("Also run a second board on LPT2 (0x278)."));
    const QCommandLineOption headlessOption(QStringLiteral("headless"),
                                            QStringLiteral("No window; run until SIGINT or SIGTERM."));
    parser.addOption(lpt2);
    parser.addOption(headlessOption);
    if (!parser.parse(QCoreApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
        const QString error =
            parser.errorText().isEmpty() ? QStringLiteral("unexpected argument") : parser.errorText();
        std::fprintf(stderr, "vantix-board: %s\n", qPrintable(error));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("vantix-board %s\n", VANTIX_VERSION);
        return 0;
    }

    const boardlink::SocketDirectory directory = boardlink::BoardSocketDirectory();
    if (directory.path.empty()) {
        std::fprintf(stderr, "vantix-board: %s\n", directory.error.c_str());
        return 1;
    }
    std::vector<std::unique_ptr<board::server::BoardServer>> servers;
    std::vector<board::server::BoardServer*> served;
    for (std::uint16_t base : {boardlink::Lpt1Address, boardlink::Lpt2Address}) {
        if (base == boardlink::Lpt2Address && !parser.isSet(lpt2)) break;
        auto server = std::make_unique<board::server::BoardServer>(base, directory.path);
        if (const std::string error = server->start(); !error.empty()) {
            std::fprintf(stderr, "vantix-board: %s\n", error.c_str());
            return 1;
        }
        served.push_back(server.get());
        servers.push_back(std::move(server));
    }
    boardlink::QuitOnTerminationSignals(*app);
    boardlink::TightenTimerSlack();
#ifdef VANTIX_BOARD_WINDOW
    std::unique_ptr<board::app::BoardWindow> window;
    if (!headless) {
        window = std::make_unique<board::app::BoardWindow>(served);
        window->show();
    }
#endif
    const int code = QCoreApplication::exec();
    for (auto& server : servers) server->stop();
    return code;
}
