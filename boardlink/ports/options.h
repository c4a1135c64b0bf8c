#pragma once
// The command line of the demo programs, and of the tools that share their port backends.

#include <QCommandLineOption>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "boardlink/ports/settings.h"

namespace boardlink {

struct DemoOptions {
    QString io = QStringLiteral("virtual");
    QString traceFile;  // empty: no trace
    // Where LPT1 (0x378) and LPT2 (0x278) go for --io direct: "auto", a device such as
    // /dev/parport0, a hex base for raw port I/O, or for LPT2 "none" (portroutes.h).
    QString lpt1 = QStringLiteral("auto");
    QString lpt2 = QStringLiteral("auto");
    // Where io, lpt1 and lpt2 came from, one line each (settings.h), for --verbose.
    QStringList origins;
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

// The backend values the command line leaves open come from the settings (settings.h): those of
// this machine and user, or the sources given.
ParseOutcome ParseCommandLine(const QStringList& arguments, const CommandLineSyntax& syntax,
                              const SettingsSources* sources = nullptr);
ParseOutcome ParseDemoCommandLine(const QStringList& arguments);

}  // namespace boardlink
