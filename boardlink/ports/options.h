#pragma once
// The command line of the demo programs, and of the tools that share their port backends.

#include <QCommandLineOption>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace boardlink {

struct DemoOptions {
    QString io = QStringLiteral("virtual");
    QString traceFile;  // empty: no trace
    // Real printer-port bases behind LPT1 (0x378) and LPT2 (0x278) for --io direct: hex with 0x
    // or "auto". LPT2's empty: not given (0x278, unless LPT1 is there).
    QString lpt1Base = QStringLiteral("0x378");
    QString lpt2Base;
    // Sleeps watch the clock instead of sleeping (see SetExactTiming).
    bool exactTiming = false;
    // Says on stderr which priority the bus thread got.
    bool verbose = false;
};

// What a program accepts beyond the backend options.
struct CommandLineSyntax {
    QString description = QStringLiteral("VANTIX-5 trainer board demo program.");
    QList<QCommandLineOption> extraOptions;
    // Name and help of the positional arguments; empty: none are accepted.
    QString positionalName;
    QString positionalHelp;
};

// What the parse asks for besides running: help or version text to print, or an error line.
struct ParseOutcome {
    enum class Kind { Run, Help, Version, Error } kind = Kind::Run;
    DemoOptions options;
    QMap<QString, QString> extraValues;  // set extra options by name
    QStringList positional;
    QString text;  // help or version text, or the error line
};

// The port backends --io names, the default first.
extern const QStringList kBackends;

ParseOutcome ParseCommandLine(const QStringList& arguments, const CommandLineSyntax& syntax);
ParseOutcome ParseDemoCommandLine(const QStringList& arguments);

}  // namespace boardlink
