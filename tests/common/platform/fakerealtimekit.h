#pragma once
// A RealtimeKit for the tests, on a private bus of a dbus-daemon started for them. Like the real
// service it refuses a process whose RLIMIT_RTTIME is unlimited or above RTTimeUSecMax, and a
// priority above MaxRealtimePriority; when told to, it really makes the thread SCHED_RR (the test
// runs with CAP_SYS_NICE), as the service does for a program that may not do it itself.

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

namespace testing_realtime {

// A process's RLIMIT_RTTIME as /proc/<pid>/limits shows it; nothing when unlimited or unreadable.
struct RttimeLimit {
    std::uint64_t soft = 0;
    std::uint64_t hard = 0;
};
inline std::optional<RttimeLimit> ReadRttime(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Max realtime timeout", 0) != 0) continue;
        std::istringstream fields(line.substr(std::string("Max realtime timeout").size()));
        std::string soft, hard;
        fields >> soft >> hard;
        if (soft == "unlimited" || hard == "unlimited") return std::nullopt;
        return RttimeLimit{std::stoull(soft), std::stoull(hard)};
    }
    return std::nullopt;
}

struct RealtimeKitCall {
    std::uint64_t process = 0;
    std::uint64_t thread = 0;
    std::uint32_t priority = 0;
    std::optional<RttimeLimit> rttime;  // the caller's, when it called
};

class FakeRealtimeKit : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.RealtimeKit1")
    Q_PROPERTY(int MaxRealtimePriority READ maxRealtimePriority)
    Q_PROPERTY(qlonglong RTTimeUSecMax READ rttimeUsecMax)

public:
    int maxPriority = 20;
    qlonglong rttimeMax = 200'000;
    bool refuseAll = false;
    bool apply = false;  // really make the thread real-time

    int maxRealtimePriority() const { return maxPriority; }
    qlonglong rttimeUsecMax() const { return rttimeMax; }

    std::optional<RealtimeKitCall> lastCall() {
        std::lock_guard lock(mutex_);
        return last_;
    }

public slots:
    void MakeThreadRealtimeWithPID(quint64 process, quint64 thread, quint32 priority) {
        RealtimeKitCall call{process, thread, priority, ReadRttime(static_cast<pid_t>(process))};
        {
            std::lock_guard lock(mutex_);
            last_ = call;
        }
        if (refuseAll) return refuse("Operation not permitted");
        if (!call.rttime || call.rttime->hard > static_cast<std::uint64_t>(rttimeMax))
            return refuse("Process has no RLIMIT_RTTIME within RTTimeUSecMax");
        if (priority > static_cast<quint32>(maxPriority)) return refuse("Priority above MaxRealtimePriority");
        if (!apply) return;
        const sched_param param{static_cast<int>(priority)};
        if (sched_setscheduler(static_cast<pid_t>(thread), SCHED_RR | SCHED_RESET_ON_FORK, &param) != 0)
            refuse("sched_setscheduler failed");
    }

private:
    void refuse(const QString& why) { sendErrorReply(QDBusError::AccessDenied, why); }

    std::mutex mutex_;
    std::optional<RealtimeKitCall> last_;
};

// A dbus-daemon of the test's own, and the fake service on it, answering on a thread of its own
// so that the code under test may call it with a blocking call from the test's thread.
class PrivateBus {
public:
    static bool available() {
        return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
    }

    // Empty on success, otherwise why not.
    QString start() {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments(
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        daemon_.start();
        if (!daemon_.waitForStarted(10'000)) return QStringLiteral("dbus-daemon did not start");
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10'000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        if (address_.isEmpty()) return QStringLiteral("dbus-daemon gave no address");
        serviceThread_.start();
        service_.moveToThread(&serviceThread_);
        QDBusConnection connection =
            QDBusConnection::connectToBus(address_, QStringLiteral("fake-realtimekit"));
        if (!connection.isConnected()) return connection.lastError().message();
        if (!connection.registerObject(
                QStringLiteral("/org/freedesktop/RealtimeKit1"), &service_,
                QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties))
            return QStringLiteral("cannot register the fake RealtimeKit");
        return {};
    }
    // The fake service takes RealtimeKit's name, or leaves the bus without one.
    bool offerService(bool on) {
        QDBusConnection connection = QDBusConnection(QStringLiteral("fake-realtimekit"));
        return on ? connection.registerService(QStringLiteral("org.freedesktop.RealtimeKit1"))
                  : connection.unregisterService(QStringLiteral("org.freedesktop.RealtimeKit1"));
    }
    QDBusConnection client() {
        return QDBusConnection::connectToBus(address_, QStringLiteral("realtime-client"));
    }
    const QString& address() const { return address_; }
    FakeRealtimeKit& service() { return service_; }

    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(QStringLiteral("realtime-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-realtimekit"));
        serviceThread_.quit();
        serviceThread_.wait();
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(5000)) daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }

private:
    QProcess daemon_;
    QString address_;
    QThread serviceThread_;
    FakeRealtimeKit service_;
};

}  // namespace testing_realtime
