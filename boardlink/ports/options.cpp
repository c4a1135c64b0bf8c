#include "boardlink/ports/options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace boardlink {

const QStringList kBackends{QStringLiteral("virtual"), QStringLiteral("none"), QStringLiteral("direct")};

ParseOutcome ParseDemoCommandLine(const QStringList& arguments) {
    return ParseCommandLine(arguments, {});
}

ParseOutcome ParseCommandLine(const QStringList& arguments, const CommandLineSyntax& syntax) {
    QCommandLineParser parser;
    parser.setApplicationDescription(syntax.description);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption io(QStringLiteral("io"),
                                QStringLiteral("Port backend: %1.").arg(kBackends.join(QStringLiteral(", "))),
                                QStringLiteral("backend"), QStringLiteral("virtual"));
    const QCommandLineOption trace(QStringLiteral("trace"),
                                   QStringLiteral("Write one line per port access and sleep to <file>; "
                                                  "a <file> named *.vcd gets the pins' waveforms instead."),
                                   QStringLiteral("file"));
    const QCommandLineOption lpt1Base(
        QStringLiteral("lpt1-base"),
        QStringLiteral("With --io direct: the real base of LPT1, hex with 0x or auto (default 0x378)."),
        QStringLiteral("base"), QStringLiteral("0x378"));
    const QCommandLineOption lpt2Base(
        QStringLiteral("lpt2-base"),
        QStringLiteral("With --io direct: the real base of LPT2, hex with 0x or auto "
                       "(default 0x278; closed when LPT1 is there)."),
        QStringLiteral("base"));
    const QCommandLineOption exactTiming(
        QStringLiteral("exact-timing"),
        QStringLiteral(
            "Watch the clock through every pause between port accesses (Delay and the like) "
            "instead of sleeping: each ends on time to the microsecond even where the system wakes "
            "sleepers late, but one processor stays busy. Never combined with real-time priority: the "
            "program then keeps the normal one."));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QStringLiteral("Say which priority the bus runs at: real-time (from RLIMIT_RTPRIO, CAP_SYS_NICE or "
                       "RealtimeKit, asked for at start) or normal, and why."));
    parser.addOption(io);
    parser.addOption(trace);
    parser.addOption(lpt1Base);
    parser.addOption(lpt2Base);
    parser.addOption(exactTiming);
    parser.addOption(verbose);
    for (const QCommandLineOption& extra : syntax.extraOptions) parser.addOption(extra);
    if (!syntax.positionalName.isEmpty())
        parser.addPositionalArgument(syntax.positionalName, syntax.positionalHelp);
    // Qt's own options pass through to the application object.
    for (const char* qtOption : {"platform", "display", "style", "qwindowgeometry"}) {
        QCommandLineOption passThrough(QString::fromLatin1(qtOption), QString(), QStringLiteral("value"));
        passThrough.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(passThrough);
    }

    ParseOutcome outcome;
    if (!parser.parse(arguments)) {
        outcome.kind = ParseOutcome::Kind::Error;
        outcome.text = parser.errorText();
        return outcome;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        outcome.kind = ParseOutcome::Kind::Help;
        outcome.text = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                 QFileInfo(arguments.value(0)).fileName());
        return outcome;
    }
    if (parser.isSet(version)) {
        outcome.kind = ParseOutcome::Kind::Version;
        outcome.text = QCoreApplication::applicationName() + QLatin1Char(' ') +
                       QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return outcome;
    }
    outcome.positional = parser.positionalArguments();
    for (const QCommandLineOption& extra : syntax.extraOptions) {
        if (parser.isSet(extra)) outcome.extraValues.insert(extra.names().first(), parser.value(extra));
    }
    if (syntax.positionalName.isEmpty() && !outcome.positional.isEmpty()) {
        outcome.kind = ParseOutcome::Kind::Error;
        outcome.text = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        return outcome;
    }
    outcome.options.io = parser.value(io);
    if (!kBackends.contains(outcome.options.io)) {
        outcome.kind = ParseOutcome::Kind::Error;
        outcome.text = QStringLiteral("Unknown --io backend '%1' (choose %2).")
                           .arg(outcome.options.io, kBackends.join(QStringLiteral(", ")));
        return outcome;
    }
    outcome.options.lpt1Base = parser.value(lpt1Base);
    outcome.options.lpt2Base = parser.value(lpt2Base);
    outcome.options.exactTiming = parser.isSet(exactTiming);
    outcome.options.verbose = parser.isSet(verbose);
    if (parser.isSet(trace)) {
        outcome.options.traceFile = parser.value(trace);
        if (outcome.options.traceFile.isEmpty()) {
            outcome.kind = ParseOutcome::Kind::Error;
            outcome.text = QStringLiteral("--trace needs a file name.");
        }
    }
    return outcome;
}

}  // namespace boardlink
