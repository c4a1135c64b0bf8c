#pragma once
// Which backend the programs use, and where LPT1 and LPT2 go, for a whole lab at once.
//
// Each value is taken from the first place that gives it: the command line (or the library's
// options), the environment (VANTIX_IO, VANTIX_LPT1, VANTIX_LPT2), the user's own file
// (~/.config/vantix5/vantix5.conf), the system's file (/etc/vantix5/vantix5.conf), the default.
// The files are INI files of plain keys, so that one line in /etc makes every program of every
// user, and every menu entry, drive the real board:
//
//     io=direct
//
// A bad value or an unknown key is an error naming the file, the key and the value: a program
// never falls back quietly to another backend than the one the lab chose.

#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace boardlink {

inline constexpr const char* kSystemSettingsFile = "/etc/vantix5/vantix5.conf";

// Where the values may come from; the defaults are the real ones, tests give their own.
struct SettingsSources {
    QString systemFile;                  // empty: none
    QString userFile;                    // empty: none
    QMap<QString, QString> environment;  // the variables that are set
};
SettingsSources DefaultSettingsSources();

// The values a program runs with, and where each came from ("default", a file, a variable, the
// command line).
struct BackendSetting {
    QString value;
    QString origin;
};
struct BackendSettings {
    BackendSetting io{QStringLiteral("virtual"), QStringLiteral("default")};
    BackendSetting lpt1{QStringLiteral("auto"), QStringLiteral("default")};
    BackendSetting lpt2{QStringLiteral("auto"), QStringLiteral("default")};
    // "io = direct (from /etc/vantix5/vantix5.conf)", one line each, for --verbose.
    QStringList describe() const;
};

// What the command line (or the library's options) gave; nothing: not given.
struct GivenBackend {
    std::optional<QString> io;
    std::optional<QString> lpt1;
    std::optional<QString> lpt2;
    QString origin = QStringLiteral("the command line");
};

// On a bad value, gives nothing and sets error to one line naming where it was, the key and the
// value.
std::optional<BackendSettings> ResolveBackendSettings(const GivenBackend& given,
                                                      const SettingsSources& sources, QString& error);

}  // namespace boardlink
