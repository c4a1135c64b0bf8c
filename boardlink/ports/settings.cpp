/*
 * Resolves io, lpt1 and lpt2 by layering sources onto BackendSettings' defaults: system file, then
 * user file, then environment, then given values, each later one overwriting the field and
 * recording its origin. kKeys ties each key's name, environment variable and the two struct fields
 * through member pointers, so every layer walks the same three keys. File and environment values
 * are checked by Problem before they are stored, and the first bad one stops resolution with a
 * message naming its source.
 */
#include "boardlink/ports/settings.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSettings>
#include <QStandardPaths>

#include "boardlink/ports/options.h"
#include "boardlink/ports/portroutes.h"

namespace boardlink {

namespace {

// Member pointers let one loop read or write the matching field of BackendSettings and
// GivenBackend for each key.
struct Key {
    const char* name;
    const char* variable;
    BackendSetting BackendSettings::*setting;
    std::optional<QString> GivenBackend::*given;
};
constexpr Key kKeys[] = {
    {"io", "VANTIX_IO", &BackendSettings::io, &GivenBackend::io},
    {"lpt1", "VANTIX_LPT1", &BackendSettings::lpt1, &GivenBackend::lpt1},
    {"lpt2", "VANTIX_LPT2", &BackendSettings::lpt2, &GivenBackend::lpt2},
};

// Why a value cannot be used for the key, or empty.
QString Problem(const QString& key, const QString& value) {
    if (key == QLatin1String("io")) {
        if (kBackends.contains(value)) return {};
        return QStringLiteral("is not a backend (choose %1)").arg(kBackends.join(QStringLiteral(", ")));
    }
    // Port keys are checked by form only, with nothing opened. Any key other than io is checked
    // this way.
    if (ClassifyPortValue(value.toStdString(), key == QLatin1String("lpt2")) != PortValue::Bad) return {};
    return key == QLatin1String("lpt2")
               ? QStringLiteral(
                     "is not a port (auto, none, a device such as /dev/parport1, or a hex base such as "
                     "0x278)")
               : QStringLiteral(
                     "is not a port (auto, a device such as /dev/parport0, or a hex base such as 0x378)");
}

// Takes the file's values into settings; false with error set when the file cannot be used.
bool ReadFile(const QString& path, BackendSettings& settings, QString& error) {
    // An empty path or an absent file is not an error: that layer just adds nothing.
    if (path.isEmpty() || !QFileInfo::exists(path)) return true;
    if (!QFileInfo(path).isReadable()) {
        error = QStringLiteral("%1: cannot be read").arg(path);
        return false;
    }
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        error = QStringLiteral("%1: not a settings file (lines such as io=direct)").arg(path);
        return false;
    }
    // A key under an INI section comes back as "section/key" and is refused as unknown. Any
    // unknown key fails the whole file.
    for (const QString& key : file.allKeys()) {
        const Key* known = nullptr;
        for (const Key& each : kKeys)
            if (key == QLatin1String(each.name)) known = &each;
        const QVariant raw = file.value(key);
        // QSettings splits an unquoted value containing commas into a list. Joining it back lets
        // the message show the text as written, such as "a,b".
        const QString value = raw.typeId() == QMetaType::QStringList
                                  ? raw.toStringList().join(QLatin1Char(','))
                                  : raw.toString();
        if (!known) {
            error = QStringLiteral("%1: unknown key '%2' (the keys are io, lpt1, lpt2)").arg(path, key);
            return false;
        }
        // A value that did not read as a single string is checked as an empty one, while the
        // message still shows the rejoined text.
        const QString problem = raw.typeId() == QMetaType::QString ? Problem(key, value) : Problem(key, {});
        if (!problem.isEmpty()) {
            error = QStringLiteral("%1: %2 = '%3' %4").arg(path, key, value, problem);
            return false;
        }
        // The origin is the file's path. The user file is read after the system file, so its
        // values overwrite.
        settings.*(known->setting) = {value, path};
    }
    return true;
}

}  // namespace

// Only variables that are set are copied, so an unset variable leaves the file's value. One set to
// an empty string is copied and then checked.
SettingsSources DefaultSettingsSources() {
    SettingsSources sources;
    sources.systemFile = QString::fromLatin1(kSystemSettingsFile);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (!config.isEmpty()) sources.userFile = config + QStringLiteral("/vantix5/vantix5.conf");
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const Key& key : kKeys) {
        const QString name = QString::fromLatin1(key.variable);
        if (environment.contains(name)) sources.environment.insert(name, environment.value(name));
    }
    return sources;
}

// One line per key, in kKeys order: io, lpt1, lpt2.
QStringList BackendSettings::describe() const {
    QStringList lines;
    for (const Key& key : kKeys) {
        const BackendSetting& setting = this->*(key.setting);
        lines << QStringLiteral("%1 = %2 (from %3)")
                     .arg(QLatin1String(key.name), setting.value, setting.origin);
    }
    return lines;
}

std::optional<BackendSettings> ResolveBackendSettings(const GivenBackend& given,
                                                      const SettingsSources& sources, QString& error) {
    BackendSettings settings;
    // The system file must be read before the user file for the user's values to win. A failure in
    // either stops resolution, with error naming that file.
    if (!ReadFile(sources.systemFile, settings, error) || !ReadFile(sources.userFile, settings, error))
        return std::nullopt;
    for (const Key& key : kKeys) {
        const QString variable = QString::fromLatin1(key.variable);
        if (!sources.environment.contains(variable)) continue;
        const QString value = sources.environment.value(variable);
        if (const QString problem = Problem(QLatin1String(key.name), value); !problem.isEmpty()) {
            error = QStringLiteral("%1 = '%2' %3").arg(variable, value, problem);
            return std::nullopt;
        }
        // The origin recorded is the variable's name, such as VANTIX_IO.
        settings.*(key.setting) = {value, variable};
    }
    // Given values are applied last, so they override every other source, with given.origin as
    // their origin.
    for (const Key& key : kKeys)
        if (const std::optional<QString>& value = given.*(key.given))
            settings.*(key.setting) = {*value, given.origin};
    return settings;
}

}  // namespace boardlink
