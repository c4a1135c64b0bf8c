/*
 * Builds one QCommandLineParser with the backend options, the program's extra options and
 * positional argument, and hidden Qt pass-through options, then turns its result into a
 * ParseOutcome. Help, version and most errors end the parse early with only kind and text set. The
 * backend fields are resolved through the settings only once the arguments are otherwise valid.
 * The trace and timing flags come from the command line alone.
 */
#include "boardlink/ports/options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace boardlink {

// The order matters: the --io help text and the unknown-backend error list the names in this
// order.
const QStringList kBackends{QStringLiteral("virtual"), QStringLiteral("none"), QStringLiteral("direct")};

// Uses the default CommandLineSyntax: the stock description, no extra options, no positional
// arguments, and this machine's settings.
ParseOutcome ParseDemoCommandLine(const QStringList& arguments) {
    return ParseCommandLine(arguments, {});
}

ParseOutcome ParseCommandLine(const QStringList& arguments, const CommandLineSyntax& syntax,
                              const SettingsSources* sources) {
    QCommandLineParser parser;
    parser.setApplicationDescription(syntax.description);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption io(
        QStringLiteral("io"),
        QStringLiteral("Port backend: %1 (default: as the settings say, else virtual).")
            .arg(kBackends.join(QStringLiteral(", "))),
        QStringLiteral("backend"));
    const QCommandLineOption trace(QStringLiteral("trace"),
                                   QStringLiteral("Write one line per port access and sleep to <file>; "
                                                  "a <file> named *.vcd gets the pins' waveforms instead."),
                                   QStringLiteral("file"));
    // The names of old (--lpt1-base) still work: a hex base means raw port I/O, as it did.
    const QCommandLineOption lpt1(
        {QStringLiteral("lpt1"), QStringLiteral("lpt1-base")},
        QStringLiteral("With --io direct: the real port behind LPT1: auto (the parallel port "
                       "the kernel lists at 0x378), a device such as /dev/parport1, or a "
                       "hex base for raw port I/O as root, such as 0x3bc."),
        QStringLiteral("port"));
    const QCommandLineOption lpt2(
        {QStringLiteral("lpt2"), QStringLiteral("lpt2-base")},
        QStringLiteral("With --io direct: the real port behind LPT2: auto (the port at "
                       "0x278, if any), none, a device, or a hex base as for --lpt1."),
        QStringLiteral("port"));
    const QCommandLineOption exactTiming(
        QStringLiteral("exact-timing"),
        QStringLiteral(
            "Watch the clock through every pause between port accesses (Delay and the like) "
            "instead of sleeping: each ends on time to the microsecond even where the system wakes "
            "sleepers late, but one processor stays busy. Never combined with real-time priority: the "
            "program then keeps the normal one."));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QStringLiteral(
            "Say where the backend's settings came from, and which priority the bus runs at: "
            "real-time (from RLIMIT_RTPRIO, CAP_SYS_NICE or RealtimeKit, asked for once the window is "
            "up) or normal, and why."));
    parser.addOption(io);
    parser.addOption(trace);
    parser.addOption(lpt1);
    parser.addOption(lpt2);
    parser.addOption(exactTiming);
    parser.addOption(verbose);
    for (const QCommandLineOption& extra : syntax.extraOptions) parser.addOption(extra);
    if (!syntax.positionalName.isEmpty())
        parser.addPositionalArgument(syntax.positionalName, syntax.positionalHelp);
    // Qt's own options pass through to the application object.
    for (const char* qtOption : {"platform", "display", "style", "qwindowgeometry"}) {
        // Registered with a value, so that -platform offscreen and the like parse without error;
        // hidden, and their values are not read here.
        QCommandLineOption passThrough(QString::fromLatin1(qtOption), QString(), QStringLiteral("value"));
        passThrough.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(passThrough);
    }

    ParseOutcome outcome;
    // Unknown options, or an option missing its value, fail here with Qt's message.
    if (!parser.parse(arguments)) {
        outcome.kind = ParseOutcome::Kind::Error;
        outcome.text = parser.errorText();
        return outcome;
    }
    // --help-all counts as help too, matched by its name.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        outcome.kind = ParseOutcome::Kind::Help;
        // Where Qt writes its placeholder for the program name, the file name of the first
        // argument replaces it, so /usr/bin/demo shows as demo.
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
        // Each extra option that is set is stored under its first name; a flag without a value
        // stores an empty string.
        if (parser.isSet(extra)) outcome.extraValues.insert(extra.names().first(), parser.value(extra));
    }
    // Positional arguments are kept in outcome.positional either way, but a syntax without a
    // positional name rejects the first one.
    if (syntax.positionalName.isEmpty() && !outcome.positional.isEmpty()) {
        outcome.kind = ParseOutcome::Kind::Error;
        outcome.text = QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
        return outcome;
    }
    GivenBackend given;
    if (parser.isSet(io)) given.io = parser.value(io);
    if (parser.isSet(lpt1)) given.lpt1 = parser.value(lpt1);
    if (parser.isSet(lpt2)) given.lpt2 = parser.value(lpt2);
    // The backend name is checked before the settings are consulted, so a typo such as --io direkt
    // never reaches ResolveBackendSettings.
    if (given.io && !kBackends.contains(*given.io)) {
        outcome.kind = ParseOutcome::Kind::Error;
        outcome.text = QStringLiteral("Unknown --io backend '%1' (choose %2).")
                           .arg(*given.io, kBackends.join(QStringLiteral(", ")));
        return outcome;
    }
    QString settingsError;
    // Values come from the given sources, or from DefaultSettingsSources when none are given; on
    // failure the resolver supplies the error line.
    const std::optional<BackendSettings> settings =
        ResolveBackendSettings(given, sources ? *sources : DefaultSettingsSources(), settingsError);
    if (!settings) {
        outcome.kind = ParseOutcome::Kind::Error;
        outcome.text = settingsError;
        return outcome;
    }
    outcome.options.io = settings->io.value;
    outcome.options.lpt1 = settings->lpt1.value;
    outcome.options.lpt2 = settings->lpt2.value;
    outcome.options.origins = settings->describe();
    // These two flags never come from the settings.
    outcome.options.exactTiming = parser.isSet(exactTiming);
    outcome.options.verbose = parser.isSet(verbose);
    if (parser.isSet(trace)) {
        outcome.options.traceFile = parser.value(trace);
        // An empty value such as --trace= is an error, even though the options are already filled
        // in.
        if (outcome.options.traceFile.isEmpty()) {
            outcome.kind = ParseOutcome::Kind::Error;
            outcome.text = QStringLiteral("--trace needs a file name.");
        }
    }
    return outcome;
}

}  // namespace boardlink
