#pragma once
// The command line every demo program accepts.

#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace boardlink {

struct DemoOptions {
    QString io = QStringLiteral("none");
    QString traceFile;  // empty: no trace
    // Real printer-port bases behind LPT1 (0x378) and LPT2 (0x278) for --io direct: hex or "auto".
    QString lpt1Base = QStringLiteral("0x378");
    QString lpt2Base = QStringLiteral("0x278");
};

// What the parse asks for besides running: help or version text to print, or an error line.
struct ParseOutcome {
    enum class Kind { Run, Help, Version, Error } kind = Kind::Run;
    DemoOptions options;
    QString text;  // help or version text, or the error line
};

ParseOutcome ParseDemoCommandLine(const QStringList& arguments);

}  // namespace boardlink
