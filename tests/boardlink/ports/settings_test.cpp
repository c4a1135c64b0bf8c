/*
 * Tests how the backend settings are resolved from layered sources: a value given on the command
 * line, environment variables, a user settings file, a system settings file, and then a default.
 * SettingsFiles writes the two files into a temporary directory and puts their paths into a
 * SettingsSources. Each case adds environment entries and passes those sources to
 * ResolveBackendSettings or ParseCommandLine. The tests check which value wins, the origin
 * recorded for it, and that a bad value or unknown key stops resolution with one message naming
 * its source. They also check that the command-line parser takes its defaults from the settings
 * and lists where each came from.
 */
#include "boardlink/ports/settings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "boardlink/ports/options.h"

namespace {

using boardlink::GivenBackend;
using boardlink::SettingsSources;

// Owns a QTemporaryDir, which removes the files when the object is destroyed, so sources must not
// be used after it.
class SettingsFiles {
public:
    SettingsFiles(const char* system, const char* user) {
        EXPECT_TRUE(dir_.isValid());
        // Both paths are filled in even for a file that is not written, so the sources always name
        // where each file would be.
        sources.systemFile = write("system.conf", system);
        sources.userFile = write("user.conf", user);
    }
    SettingsSources sources;

private:
    // nullptr: no such file.
    QString write(const char* name, const char* text) {
        const QString path = dir_.filePath(QLatin1String(name));
        // A null text writes nothing and leaves the path pointing at a file that does not exist.
        if (!text) return path;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
    QTemporaryDir dir_;
};

// Each value from the first place that gives it: command line, environment, the user's file,
// the system's file, the default.
TEST(BackendSettings, Precedence) {
    // The fourth case shows that the user file setting only lpt1 leaves io to the system file. The
    // last case shows that keys under a [General] header read like bare keys.
    const struct {
        const char* system;
        const char* user;
        std::map<QString, QString> environment;
        // The command-line value; an empty optional means none was given.
        std::optional<QString> given;
        const char* io;
        // "system" and "user" are replaced by the matching file's path below; any other label is
        // the expected origin verbatim.
        const char* from;  // "system", "user", a variable, "command line", "default"
    } cases[] = {
        {nullptr, nullptr, {}, {}, "virtual", "default"},
        {"io=direct\n", nullptr, {}, {}, "direct", "system"},
        {"io=direct\n", "io=none\n", {}, {}, "none", "user"},
        {"io=direct\n", "lpt1=/dev/parport1\n", {}, {}, "direct", "system"},
        {"io=direct\n", "io=none\n", {{"VANTIX_IO", "virtual"}}, {}, "virtual", "VANTIX_IO"},
        {"io=direct\n",
         "io=none\n",
         {{"VANTIX_IO", "virtual"}},
         QStringLiteral("direct"),
         "direct",
         "command line"},
        {"[General]\nio=direct\n", nullptr, {}, {}, "direct", "system"},
    };
    for (const auto& c : cases) {
        SettingsFiles files(c.system, c.user);
        for (const auto& [name, value] : c.environment) files.sources.environment.insert(name, value);
        GivenBackend given;
        given.io = c.given;
        // The origin reported when the command-line value wins, as the sixth case expects.
        given.origin = QStringLiteral("command line");
        QString error;
        const auto settings = boardlink::ResolveBackendSettings(given, files.sources, error);
        ASSERT_TRUE(settings) << error.toStdString();
        EXPECT_EQ(settings->io.value.toStdString(), c.io);
        // Maps the case's label to the origin string to expect: a file's path, or the label
        // itself.
        const QString from = QLatin1String(c.from) == QLatin1String("system") ? files.sources.systemFile
                             : QLatin1String(c.from) == QLatin1String("user") ? files.sources.userFile
                                                                              : QLatin1String(c.from);
        EXPECT_EQ(settings->io.origin, from) << c.io;
    }
}

// A bad value or an unknown key is one line naming where, the key and the value; never a quiet
// fall back to another backend.
TEST(BackendSettings, BadValuesAreNamed) {
    // A section other than [General] turns its keys into section/key names, which are unknown, as
    // the 'board/io' case expects.
    const struct {
        const char* system;
        const char* user;
        std::map<QString, QString> environment;
        // An empty string expects no file path at the front of the message, because the bad value
        // came from the environment.
        const char* file;  // "system", "user", or "" for none
        const char* expected;
    } cases[] = {
        {"io=drect\n",
         nullptr,
         {},
         "system",
         ": io = 'drect' is not a backend (choose virtual, none, direct)"},
        {"io=direct\n", "i0=none\n", {}, "user", ": unknown key 'i0'"},
        {"[board]\nio=direct\n", nullptr, {}, "system", ": unknown key 'board/io'"},
        {"lpt1=888\n", nullptr, {}, "system", ": lpt1 = '888' is not a port"},
        {"lpt1=none\n", nullptr, {}, "system", ": lpt1 = 'none' is not a port"},
        {"lpt2=/dev/parport1,/dev/parport2\n",
         nullptr,
         {},
         "system",
         ": lpt2 = '/dev/parport1,/dev/parport2' is not"},
        {nullptr, nullptr, {{"VANTIX_IO", "real"}}, "", "VANTIX_IO = 'real' is not a backend"},
        {nullptr, nullptr, {{"VANTIX_LPT2", "parport1"}}, "", "VANTIX_LPT2 = 'parport1' is not a port"},
        // A bad file is an error even where a later source would give the value.
        {"io=drect\n", nullptr, {{"VANTIX_IO", "none"}}, "system", ": io = 'drect'"},
    };
    for (const auto& c : cases) {
        SettingsFiles files(c.system, c.user);
        for (const auto& [name, value] : c.environment) files.sources.environment.insert(name, value);
        QString error;
        // An empty GivenBackend means nothing came from the command line, so only the files and
        // the environment are read.
        EXPECT_FALSE(boardlink::ResolveBackendSettings({}, files.sources, error)) << c.expected;
        const QString file = QLatin1String(c.file) == QLatin1String("system") ? files.sources.systemFile
                             : QLatin1String(c.file) == QLatin1String("user") ? files.sources.userFile
                                                                              : QString();
        // The message leads with the offending file's path, so the user sees which file holds the
        // bad line.
        EXPECT_TRUE(error.startsWith(file)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.expected))) << error.toStdString();
    }
}

// The programs' command line takes its defaults from the settings and says where each came from.
TEST(BackendSettings, TheCommandLineFollowsThem) {
    // The system file gives io and lpt1 while the environment gives lpt2, so the three options
    // come from two different places.
    SettingsFiles files("io=direct\nlpt1=/dev/parport1\n", nullptr);
    files.sources.environment.insert(QStringLiteral("VANTIX_LPT2"), QStringLiteral("none"));
    const auto parse = [&](QStringList arguments) {
        arguments.prepend(QStringLiteral("led-demo"));
        return boardlink::ParseCommandLine(arguments, {}, &files.sources);
    };
    const auto plain = parse({});
    ASSERT_EQ(plain.kind, boardlink::ParseOutcome::Kind::Run) << plain.text.toStdString();
    EXPECT_EQ(plain.options.io, QStringLiteral("direct"));
    EXPECT_EQ(plain.options.lpt1, QStringLiteral("/dev/parport1"));
    EXPECT_EQ(plain.options.lpt2, QStringLiteral("none"));
    // One origin line per option, in io, lpt1, lpt2 order, each naming the file path or variable
    // it came from.
    EXPECT_EQ(plain.options.origins,
              (QStringList{QStringLiteral("io = direct (from %1)").arg(files.sources.systemFile),
                           QStringLiteral("lpt1 = /dev/parport1 (from %1)").arg(files.sources.systemFile),
                           QStringLiteral("lpt2 = none (from VANTIX_LPT2)")}));
    // --lpt1-base sets lpt1, and the given value 0x3bc wins over the system file's /dev/parport1.
    const auto given = parse({QStringLiteral("--io"), QStringLiteral("none"), QStringLiteral("--lpt1-base"),
                              QStringLiteral("0x3bc")});
    EXPECT_EQ(given.options.io, QStringLiteral("none"));
    EXPECT_EQ(given.options.lpt1, QStringLiteral("0x3bc"));
    // A value given on the command line is reported as coming from the command line, ahead of the
    // file and environment entries.
    EXPECT_EQ(given.options.origins.first(), QStringLiteral("io = none (from the command line)"));

    SettingsFiles bad("io=drect\n", nullptr);
    // A bad settings file makes the parse fail even with no arguments, and the error text names
    // that file.
    const auto refused = boardlink::ParseCommandLine({QStringLiteral("led-demo")}, {}, &bad.sources);
    EXPECT_EQ(refused.kind, boardlink::ParseOutcome::Kind::Error);
    EXPECT_TRUE(refused.text.contains(bad.sources.systemFile)) << refused.text.toStdString();
}

}  // namespace
