/*
 * Gives the calling bus thread SCHED_RR priority. ReadRealtimeAbilities gathers RLIMIT_RTPRIO,
 * RLIMIT_RTTIME and CAP_SYS_NICE. PlanRealtime chooses between setting the policy directly and
 * asking RealtimeKit over the system D-Bus, and RequestRealtime tries the direct way first, then
 * the service. Either way RLIMIT_RTTIME is set, so the kernel sends SIGXCPU when the thread runs
 * too long without sleeping. The handler installed after success demotes the thread, reading the
 * thread id and the line that RequestRealtimeFor prepares.
 */
#include "common/platform/realtime.h"

#include <sched.h>
#include <signal.h>
#include <sys/capability.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace boardlink {

namespace {

// Serves as the bus name of the service and also as the interface name of
// MakeThreadRealtimeWithPID.
const QString kService = QStringLiteral("org.freedesktop.RealtimeKit1");
const QString kPath = QStringLiteral("/org/freedesktop/RealtimeKit1");
// The service may be started on demand by the bus.
constexpr int kServiceTimeoutMs = 2000;
// Below this the kernel's tick-based watchdog would demote the thread in its first busy moment.
constexpr std::uint64_t kShortestUsableRttimeUs = 20'000;

// The thread to demote on SIGXCPU; 0 when none is real-time.
std::atomic<pid_t> g_realtimeThread{0};
// DemoteOnCpuLimit uses this atomic inside a signal handler, where only lock-free atomics may be
// used.
static_assert(std::atomic<pid_t>::is_always_lock_free);

// What --verbose prints when the thread is demoted; empty: nothing.
char g_demotedLine[160];
// Stored after the text is written, so the handler only reads a finished line; 0 keeps it silent.
std::atomic<std::size_t> g_demotedLineLength{0};

// SIGXCPU is sent to the process, so any of its threads may run this: the real-time thread is
// named by its id. The thread was made real-time with SCHED_RESET_ON_FORK, and without privilege
// the kernel refuses a policy that drops that flag: the normal policy keeps it.
void DemoteOnCpuLimit(int) {
    // The handler may interrupt code that is about to read errno, so errno is put back before
    // returning.
    const int saved = errno;
    // Exchanging with 0 means a second SIGXCPU, on this thread or another, finds no thread and
    // does nothing.
    const pid_t thread = g_realtimeThread.exchange(0);
    if (thread != 0) {
        const sched_param normal{};
        if (sched_setscheduler(thread, SCHED_OTHER | SCHED_RESET_ON_FORK, &normal) == 0) {
            if (const std::size_t length = g_demotedLineLength.load()) {
                // write(2) is used because stdio may not be called from a signal handler.
                [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, g_demotedLine, length);
            }
        }
    }
    errno = saved;
}

void DemoteWhenRunningTooLong(pid_t thread) {
    struct sigaction action {};
    action.sa_handler = DemoteOnCpuLimit;
    // SA_RESTART lets system calls interrupted by SIGXCPU resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // The id is stored before the handler is installed, so a SIGXCPU arriving right after
    // installation finds it.
    g_realtimeThread.store(thread);
    sigaction(SIGXCPU, &action, nullptr);
}

// The RLIMIT_RTTIME pair for a thread that must sleep within `longest` us; 0 and 0 when the
// limits already set leave too little.
std::pair<std::uint64_t, std::uint64_t> RttimeLimits(const RealtimeAbilities& abilities,
                                                     std::uint64_t longest) {
    // hard is the smallest of kRunWithoutSleepUs, longest and the process's hard limit, and soft
    // is half of that, so SIGXCPU comes well before the hard limit. If a longest of 200'000 is the
    // smallest, soft is 100'000. If it is 30'000, soft is 15'000, and the pair is refused.
    const std::uint64_t hard = std::min({kRunWithoutSleepUs, longest, abilities.rttimeHard});
    const std::uint64_t soft = std::min(hard / 2, abilities.rttimeSoft);
    if (soft < kShortestUsableRttimeUs) return {0, 0};
    return {soft, hard};
}

std::string Errno(int error) {
    return std::strerror(error);
}

std::string ApplyDirect(const RealtimePlan& plan, const RealtimeAbilities& abilities) {
    // Only the soft limit is raised, up to the plan's priority, while the hard limit is kept; a
    // process may do that without privilege.
    if (plan.rtprioSoft > abilities.rtprioSoft) {
        const rlimit rtprio{plan.rtprioSoft, abilities.rtprioHard};
        if (setrlimit(RLIMIT_RTPRIO, &rtprio) != 0) return "cannot raise RLIMIT_RTPRIO: " + Errno(errno);
    }
    // RTTIME is set before the policy, so the thread is never real-time without the limit that
    // stops it.
    const rlimit rttime{plan.rttimeSoft, plan.rttimeHard};
    if (setrlimit(RLIMIT_RTTIME, &rttime) != 0) return "cannot set RLIMIT_RTTIME: " + Errno(errno);
    const sched_param param{plan.priority};
    // Children (the board a program starts) decide for themselves.
    if (sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param) != 0)
        return "SCHED_RR refused: " + Errno(errno);
    return {};
}

std::optional<RealtimeKitLimits> QueryRealtimeKit(const QDBusConnection& bus, std::string& error) {
    if (!bus.isConnected()) {
        error = "no system bus (" + bus.lastError().message().toStdString() + ")";
        return std::nullopt;
    }
    // Reads one property through org.freedesktop.DBus.Properties.Get. On any failure it leaves the
    // reason in error and yields nothing.
    const auto property = [&](const QString& name) -> std::optional<qlonglong> {
        QDBusMessage call = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        call << kService << name;
        const QDBusMessage reply = bus.call(call, QDBus::Block, kServiceTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            error = "no RealtimeKit (" + reply.errorMessage().toStdString() + ")";
            return std::nullopt;
        }
        bool number = false;
        // The reply's argument is a variant that wraps the value; toLongLong reports whether that
        // value was a number.
        const qlonglong value = reply.arguments().first().value<QDBusVariant>().variant().toLongLong(&number);
        if (!number) {
            error = "RealtimeKit's " + name.toStdString() + " is not a number";
            return std::nullopt;
        }
        return value;
    };
    // If the priority cannot be read, RTTimeUSecMax is never asked, and error names that first
    // failure.
    const auto priority = property(QStringLiteral("MaxRealtimePriority"));
    if (!priority) return std::nullopt;
    const auto rttime = property(QStringLiteral("RTTimeUSecMax"));
    if (!rttime) return std::nullopt;
    return RealtimeKitLimits{*priority, *rttime};
}

std::string AskRealtimeKit(const QDBusConnection& bus, const RealtimePlan& plan) {
    // As in ApplyDirect, the limit is set before the thread can become real-time.
    const rlimit rttime{plan.rttimeSoft, plan.rttimeHard};
    if (setrlimit(RLIMIT_RTTIME, &rttime) != 0) return "cannot set RLIMIT_RTTIME: " + Errno(errno);
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService,
                                                       QStringLiteral("MakeThreadRealtimeWithPID"));
    // The kernel thread id from gettid, not a pthread handle, names the thread, together with its
    // process id.
    call << QVariant::fromValue(static_cast<quint64>(getpid()))
         << QVariant::fromValue(static_cast<quint64>(gettid()))
         << QVariant::fromValue(static_cast<quint32>(plan.priority));
    const QDBusMessage reply = bus.call(call, QDBus::Block, kServiceTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return "RealtimeKit refused (" + reply.errorMessage().toStdString() + ")";
    return {};
}

}  // namespace

RealtimePlan PlanRealtime(bool exactTiming, const RealtimeAbilities& abilities,
                          const std::optional<RealtimeKitLimits>& service) {
    RealtimePlan plan;
    if (exactTiming) {
        plan.why = "--exact-timing watches the clock, which is never done at real-time priority";
        return plan;
    }
    // Either RTPRIO limit counts: a soft limit below the hard one is raised by ApplyDirect itself.
    const std::uint64_t rtprio = std::max(abilities.rtprioSoft, abilities.rtprioHard);
    if (abilities.capSysNice || rtprio >= 1) {
        const auto [soft, hard] = RttimeLimits(abilities, kRunWithoutSleepUs);
        if (hard == 0) {
            plan.why = "RLIMIT_RTTIME is set too low to run real-time";
            return plan;
        }
        plan.way = RealtimePlan::Way::Direct;
        // With CAP_SYS_NICE the wanted priority is used as it is. Otherwise the RTPRIO limit caps
        // it, so a limit of 5 gives at most 5.
        plan.priority = abilities.capSysNice
                            ? kWantedPriority
                            : static_cast<int>(std::min<std::uint64_t>(kWantedPriority, rtprio));
        // ApplyDirect raises the soft limit only when it lies below the chosen priority.
        if (!abilities.capSysNice && abilities.rtprioSoft < static_cast<std::uint64_t>(plan.priority))
            plan.rtprioSoft = static_cast<std::uint64_t>(plan.priority);
        plan.rttimeSoft = soft;
        plan.rttimeHard = hard;
        return plan;
    }
    if (!service) {
        plan.why = "no RLIMIT_RTPRIO, no CAP_SYS_NICE and no RealtimeKit";
        return plan;
    }
    if (service->maxPriority < 1) {
        plan.why = "RealtimeKit grants no real-time priority";
        return plan;
    }
    // A non-positive RTTimeUSecMax becomes 0, which makes hard 0, so the plan ends at the refusal
    // below.
    const auto [soft, hard] = RttimeLimits(
        abilities, service->rttimeUsecMax > 0 ? static_cast<std::uint64_t>(service->rttimeUsecMax) : 0);
    if (hard == 0) {
        plan.why = "RealtimeKit's or this process's RLIMIT_RTTIME is too short to run real-time";
        return plan;
    }
    plan.way = RealtimePlan::Way::Service;
    // The service's maximum caps the priority, just as the RTPRIO limit does on the direct way.
    plan.priority = static_cast<int>(std::min<std::int64_t>(kWantedPriority, service->maxPriority));
    plan.rttimeSoft = soft;
    plan.rttimeHard = hard;
    return plan;
}

RealtimeAbilities ReadRealtimeAbilities() {
    RealtimeAbilities abilities;
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) == 0) {
        abilities.rtprioSoft = limit.rlim_cur;
        abilities.rtprioHard = limit.rlim_max;
    }
    if (getrlimit(RLIMIT_RTTIME, &limit) == 0) {
        // RLIM_INFINITY is mapped to kUnlimited for the std::min comparisons in RttimeLimits.
        abilities.rttimeSoft = limit.rlim_cur == RLIM_INFINITY ? kUnlimited : limit.rlim_cur;
        abilities.rttimeHard = limit.rlim_max == RLIM_INFINITY ? kUnlimited : limit.rlim_max;
    }
    // If cap_get_proc fails, capSysNice stays as constructed.
    if (cap_t caps = cap_get_proc()) {
        cap_flag_value_t value = CAP_CLEAR;
        abilities.capSysNice =
            cap_get_flag(caps, CAP_SYS_NICE, CAP_EFFECTIVE, &value) == 0 && value == CAP_SET;
        cap_free(caps);
    }
    return abilities;
}

std::string RealtimeOutcome::describe() const {
    if (obtained)
        return "real-time priority for the bus thread: SCHED_RR " + std::to_string(priority) + " " + how;
    return "normal priority for the bus thread: " + how;
}

RealtimeOutcome RequestRealtime(bool exactTiming, const RealtimeAbilities& abilities,
                                const std::function<QDBusConnection()>& bus) {
    // This first plan ignores RealtimeKit, so the service is contacted only when the direct way is
    // unavailable or fails.
    RealtimePlan plan = PlanRealtime(exactTiming, abilities, std::nullopt);
    // Exact timing returns before any system call or D-Bus traffic.
    if (exactTiming) return {false, 0, plan.why};
    std::string directFailure;
    if (plan.way == RealtimePlan::Way::Direct) {
        directFailure = ApplyDirect(plan, abilities);
        if (directFailure.empty()) {
            // The SIGXCPU handler is installed only once the thread is real-time.
            DemoteWhenRunningTooLong(gettid());
            return {true, plan.priority, abilities.capSysNice ? "(CAP_SYS_NICE)" : "(RLIMIT_RTPRIO)"};
        }
        // A direct failure becomes the start of whatever reason is finally returned.
        directFailure += "; ";
    }
    // Asked as a process that may not do it by itself.
    RealtimeAbilities unprivileged = abilities;
    // With no privilege left, PlanRealtime skips the direct branch and judges only the service's
    // limits.
    unprivileged.capSysNice = false;
    unprivileged.rtprioSoft = unprivileged.rtprioHard = 0;
    std::string serviceError;
    // The bus is opened only here, so a direct success never touches the system bus.
    const QDBusConnection connection = bus();
    const std::optional<RealtimeKitLimits> limits = QueryRealtimeKit(connection, serviceError);
    plan = PlanRealtime(exactTiming, unprivileged, limits);
    // For example, "no RLIMIT_RTPRIO or CAP_SYS_NICE; no system bus (...)".
    const std::string before = directFailure.empty() ? "no RLIMIT_RTPRIO or CAP_SYS_NICE; " : directFailure;
    if (plan.way != RealtimePlan::Way::Service)
        return {false, 0, before + (serviceError.empty() ? plan.why : serviceError)};
    if (const std::string refused = AskRealtimeKit(connection, plan); !refused.empty())
        return {false, 0, before + refused};
    DemoteWhenRunningTooLong(gettid());
    return {true, plan.priority, "(RealtimeKit)"};
}

void KeepRealtimeAllowance() {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) != 0) return;
    const rlim_t wanted = kWantedPriority;
    // Nothing changes when the soft limit is unlimited or already reaches the wanted priority.
    // Soft 0 with hard 99 becomes soft kWantedPriority with hard 99.
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return;
    const rlimit raised{
        wanted, limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= wanted ? limit.rlim_max : wanted};
    // Raising the hard limit takes CAP_SYS_RESOURCE; without it nothing changes, as it should.
    setrlimit(RLIMIT_RTPRIO, &raised);
}

RealtimeOutcome RequestRealtimeFor(const std::string& program, bool exactTiming, bool verbose) {
    const RealtimeOutcome outcome = RequestRealtime(exactTiming);
    if (!verbose) return outcome;
    std::fprintf(stderr, "%s: %s\n", program.c_str(), outcome.describe().c_str());
    // The line gives half of kRunWithoutSleepUs in ms, which is the soft RTTIME limit when no
    // smaller bound applies.
    const int length =
        std::snprintf(g_demotedLine, sizeof g_demotedLine,
                      "%s: normal priority for the bus thread from now on: it ran %llu ms without sleeping\n",
                      program.c_str(), static_cast<unsigned long long>(kRunWithoutSleepUs / 2 / 1000));
    // snprintf returns the untruncated length, so it is clipped to what the buffer holds; a
    // negative result leaves the length at 0.
    g_demotedLineLength.store(length > 0 ? std::min<std::size_t>(length, sizeof g_demotedLine - 1) : 0);
    return outcome;
}

RealtimeOutcome RequestRealtime(bool exactTiming) {
    // Reads the abilities afresh each call, and the lambda opens the system bus only when
    // RequestRealtime asks for it.
    return RequestRealtime(exactTiming, ReadRealtimeAbilities(), [] { return QDBusConnection::systemBus(); });
}

}  // namespace boardlink
