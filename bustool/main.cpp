/*
 * Entry point of vantix-bus. A lone "check" runs CheckLab on the real Linux machine before any
 * backend is opened. Otherwise PrepareRun parses the command line and opens a backend, with the
 * check lambda vetting the command words and options first. After that the port address, readable
 * bits and strobe delay are set up, the commands run, and the global port is cleared before exit.
 */
#include <QCoreApplication>
#include <cstdio>
#include <iostream>

#include "boardlink/bus/bus.h"
#include "boardlink/ports/backends.h"
#include "bustool/bustool.h"
#include "bustool/labcheck.h"
#include "common/wire/boardsocket.h"

namespace {

QString PortName(const boardlink::ParseOutcome& p) {
    // Defaults to "lpt1" and is lowercased, so "LPT2" is accepted too.
    return p.extraValues.value(QStringLiteral("port"), QStringLiteral("lpt1")).toLower();
}

std::optional<unsigned> Delay(const boardlink::ParseOutcome& p) {
    bool ok = false;
    // Defaults to 1 ms. A non-number or anything above 255 gives nothing, since the value is later
    // stored in a byte.
    const unsigned ms = p.extraValues.value(QStringLiteral("delay"), QStringLiteral("1")).toUInt(&ok);
    if (!ok || ms > 255) return std::nullopt;
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    boardlink::CommandLineSyntax syntax;
    syntax.description = QStringLiteral(
        "Single bus cycles on a VANTIX-5 board.\n"
        "Commands: mode <word>, write <A|B|C> <byte>, read <A|B|C>, probe.\n"
        "check alone tells what this PC still lacks to drive a real board through its parallel-port\n"
        "device: kernel modules, device, access (the group lp), a board answering, the settings.\n"
        "Exit code: 0, 1 when a probe finds no board, 2 on a bad command line or a port that cannot be\n"
        "opened.");
    syntax.extraOptions = {
        QCommandLineOption(QStringLiteral("port"),
                           QStringLiteral("Printer port: lpt1 (0x378) or lpt2 (0x278)."),
                           QStringLiteral("port"), QStringLiteral("lpt1")),
        QCommandLineOption(QStringLiteral("delay"), QStringLiteral("Write-strobe delay in ms, 0 to 255."),
                           QStringLiteral("ms"), QStringLiteral("1")),
    };
    syntax.positionalName = QStringLiteral("command");
    syntax.positionalHelp =
        QStringLiteral("mode 0x80 | write A 0x55 | read C | probe, one or more; or check.");

    // The command words and the tool's options are checked before any port is opened.
    auto check = [](const boardlink::ParseOutcome& p) {
        // An empty QString means the words and options passed. Otherwise the string holds the
        // one-line error.
        QString error;
        if (!bustool::ParseCommands(p.positional, error)) return error;
        if (PortName(p) != QLatin1String("lpt1") && PortName(p) != QLatin1String("lpt2"))
            return QStringLiteral("'%1' is not a port (lpt1 or lpt2).").arg(PortName(p));
        if (!Delay(p)) return QStringLiteral("--delay takes 0 to 255 ms.");
        return QString();
    };
    QCoreApplication::setApplicationVersion(QStringLiteral(VANTIX_VERSION));
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
        // This first parse only looks for "check". It has to come before PrepareRun, because the
        // check lambda would refuse "check" as an unknown command.
        const boardlink::ParseOutcome first = boardlink::ParseCommandLine(arguments, syntax);
        // Only the single word "check" qualifies. "check probe" goes the normal way and fails as
        // an unknown command.
        if (first.kind == boardlink::ParseOutcome::Kind::Run && first.positional == QStringList{"check"}) {
            QCoreApplication::setApplicationName(QStringLiteral("vantix-bus"));
            boardlink::RealMachine machine;
            machine.system = boardlink::MakeLinuxSystemPorts();
            machine.kernel = boardlink::MakeLinuxParportKernel();
            return bustool::CheckLab(std::cout, machine, boardlink::DefaultSettingsSources());
        }
    }
    boardlink::ParseOutcome parsed;
    std::unique_ptr<boardlink::OpenedBackend> backend;
    // A code here ends the program at once. With no code, parsed and backend are filled in.
    if (auto code = boardlink::PrepareRun(argc, argv, syntax, parsed, backend, check)) return *code;
    boardlink::SetPortIo(&backend->port());

    boardlink::PortAddress =
        PortName(parsed) == QLatin1String("lpt2") ? boardlink::Lpt2Address : boardlink::Lpt1Address;
    // A closed port ends with exit code 2 before any bus cycle is made.
    if (!backend->portOpen(boardlink::PortAddress)) {
        std::fprintf(stderr,
                     "vantix-bus: %s is closed (direct I/O has no port for it: give --lpt2, such as "
                     "/dev/parport1)\n",
                     boardlink::PortLabel(boardlink::PortAddress).c_str());
        return 2;
    }
    // Through the kernel's device the board's answer on the control lines is not seen.
    const std::uint8_t seenBits = backend->controlLinesReadable(boardlink::PortAddress) ? 0xFF : 0xF0;
    // The warning only appears when "read" or "probe" is among the words, since writes and mode
    // words read nothing back.
    if (seenBits != 0xFF && (parsed.positional.contains(QStringLiteral("read")) ||
                             parsed.positional.contains(QStringLiteral("probe"))))
        std::fprintf(
            stderr,
            "vantix-bus: the low nibble of a read is not seen through the parallel-port device, and a probe "
            "checks the high one only "
            "(its driver answers the control register with the last byte written)\n");
    // Dereferenced directly, since the check lambda already refused any delay that Delay rejects.
    boardlink::DelayTime = static_cast<std::uint8_t>(*Delay(parsed));
    boardlink::BuildLevelTable();
    QString error;
    const int code =
        bustool::RunCommands(*bustool::ParseCommands(parsed.positional, error), std::cout, seenBits);
    // Cleared before backend is destroyed on return, so the global never outlives the port it
    // points to.
    boardlink::SetPortIo(nullptr);
    return code;
}
