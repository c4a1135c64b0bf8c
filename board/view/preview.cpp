// vantix-board-preview: the board window on a board in this process, driven by a short script
// for one module (lcd-demo's start-up and its two lines by default), so that the view can be
// looked at without a program or a connection. The inputs work on the in-process board.
//
//   vantix-board-preview [program] [--quit-after ms]      e.g. vantix-board-preview segment-demo

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

#include "board.h"
#include "boardview.h"
#include "bus.h"
#include "inprocessport.h"
#include "lcd.h"

namespace {

using board::ModuleKind;
using boardlink::PortA;
using boardlink::PortB;
using boardlink::WritePort;
using namespace std::chrono_literals;

constexpr std::uint8_t kDigits1234[4] = {0x06, 0x5B, 0x4F, 0x66};  // segments a..g of 1, 2, 3, 4
constexpr std::uint8_t kHalfSteps[8] = {0x01, 0x03, 0x02, 0x06, 0x04, 0x0C, 0x08, 0x09};

// What the program of the module writes once, after its start sequence.
void StartScript(ModuleKind module) {
    switch (module) {
        case ModuleKind::Lcd:
            displays::lcd::LcdInitialize();
            displays::lcd::WriteLines(QStringLiteral("QORVEL VANTIX-5"), QStringLiteral("Vesper Example"));
            break;
        case ModuleKind::Led:
            WritePort(0xA5, PortA);
            break;
        case ModuleKind::SsrSwitches:
            WritePort(0xF5, PortA);
            break;
        case ModuleKind::Relay:
            WritePort(0x10, PortA);
            break;
        case ModuleKind::Dac:
            WritePort(0x80, PortA);
            break;
        case ModuleKind::OnOffMotor:
            WritePort(0x02, PortA);
            break;
        case ModuleKind::SpeedMotor:
            WritePort(0xB4, PortB);
            WritePort(0x01, PortA);
            break;
        default:
            break;
    }
}

// What the program of the module keeps writing, for one frame of the given length.
void FrameScript(ModuleKind module, boardlink::InProcessPort& port, board::Time frame) {
    const board::Time end = port.now() + frame;
    switch (module) {
        case ModuleKind::SevenSegment:
            for (int d = 0; port.now() < end; d = (d + 1) % 4) {
                WritePort(0x00, PortA);
                WritePort(d, PortB);
                WritePort(kDigits1234[d], PortA);
                port.advance(2ms);
            }
            break;
        case ModuleKind::Stepper: {
            static int step = 0;
            while (port.now() < end) {
                WritePort(kHalfSteps[step++ % 8], PortA);
                port.advance(50ms);
            }
            break;
        }
        case ModuleKind::Speaker:
            for (bool level = false; port.now() < end; level = !level) {
                WritePort(level ? 0x20 : 0x00, PortA);
                port.advance(1136us);  // 440 Hz
            }
            break;
        default:
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The board window on a scripted board in this process."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("program"), QStringLiteral("The demo whose module to show "
                                                                           "(default lcd-demo)."));
    const QCommandLineOption quitAfter(QStringLiteral("quit-after"), QStringLiteral("Close after ms."),
                                       QStringLiteral("ms"));
    parser.addOption(quitAfter);
    parser.process(app);
    const QString program = parser.positionalArguments().value(0, QStringLiteral("lcd-demo"));
    const auto scripted = board::ModuleForProgram(program.toStdString());
    if (!scripted) {
        std::fprintf(stderr, "vantix-board-preview: no module for '%s'\n", qPrintable(program));
        return 2;
    }

    board::Board board;
    boardlink::InProcessPort port;
    port.attach(boardlink::Lpt1Address, &board);
    boardlink::SetPortIo(&port);
    boardlink::PortAddress = boardlink::Lpt1Address;
    boardlink::DelayTime = 0;
    boardlink::BuildLevelTable();
    board.select(*scripted, port.now());
    // The input modules are read on port C's upper half; every other program drives all ports.
    const bool readsPortC = *scripted == ModuleKind::DipSwitches || *scripted == ModuleKind::DcInputs ||
                            *scripted == ModuleKind::Keypad || *scripted == ModuleKind::Adc;
    boardlink::WriteControl(readsPortC ? boardlink::ModeUpperCInput : boardlink::ModeAllOutputs);
    StartScript(*scripted);

    board::view::BoardView view;
    view.setBoardTitle(QStringLiteral("LPT1 (0x378) - %1").arg(program));
    QObject::connect(&view, &board::view::BoardView::dipSwitchToggled,
                     [&](int i, bool on) { board.setDipSwitch(i, on); });
    QObject::connect(&view, &board::view::BoardView::dcInputToggled,
                     [&](int i, bool on) { board.setDcInput(i, on); });
    QObject::connect(&view, &board::view::BoardView::keyChanged,
                     [&](char key, bool down) { board.setKey(key, down); });
    QObject::connect(&view, &board::view::BoardView::knobChanged,
                     [&](int ch, double v) { board.setKnob(ch, v); });
    QObject::connect(&view, &board::view::BoardView::moduleChosen, [&](std::optional<ModuleKind> kind) {
        board.select(kind.value_or(*scripted), port.now());
        view.setAutomaticModule(!kind);
    });

    // Board time follows the wall clock here, as a running program's accesses would carry it.
    QElapsedTimer clock;
    clock.start();
    const board::Time origin = port.now();
    QTimer frames;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        const board::Time wall = origin + std::chrono::milliseconds(clock.elapsed());
        if (wall > port.now()) FrameScript(board.module(), port, wall - port.now());
        if (wall > port.now()) port.advance(wall - port.now());  // an idle program's time passes too
        view.showSnapshot(board.snapshot(port.now()));
    });
    frames.start(16);
    view.showSnapshot(board.snapshot(port.now()));
    view.resize(760, 640);
    view.show();
    if (parser.isSet(quitAfter))
        QTimer::singleShot(parser.value(quitAfter).toInt(), &app, &QApplication::quit);
    const int code = app.exec();
    boardlink::SetPortIo(nullptr);
    return code;
}
