#pragma once
// A modest real-time priority for the thread that runs the bus, so that its sleeps end on time
// on a busy machine. Obtained the standard ways and never required: directly where the process
// may (RLIMIT_RTPRIO above 0, or CAP_SYS_NICE), otherwise from the desktop's RealtimeKit service
// on the system bus. Where neither is there the thread keeps the normal policy.
//
// RLIMIT_RTTIME is set before the thread turns real-time, as RealtimeKit requires, and is the
// guard against a thread that stops sleeping: at the soft limit the kernel sends SIGXCPU and the
// handler installed here returns the thread to the normal policy; at the hard limit, should that
// fail, the kernel ends the process. So a real-time program never freezes the desktop.
//
// Never with --exact-timing: a real-time thread that watches the clock through every sleep would
// keep its processor from everything else.

#include <QDBusConnection>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace boardlink {

inline constexpr std::uint64_t kUnlimited = ~std::uint64_t{0};
// Above every normal thread, below the audio servers (which ask for 20 and more).
inline constexpr int kWantedPriority = 10;
// The longest a real-time thread may run without sleeping: RealtimeKit's usual maximum. The
// bus thread sleeps every few milliseconds; the soft limit (half of this) is where it is demoted.
inline constexpr std::uint64_t kRunWithoutSleepUs = 200'000;

// What the process may do by itself, as the system reports it.
struct RealtimeAbilities {
    bool capSysNice = false;
    std::uint64_t rtprioSoft = 0;  // RLIMIT_RTPRIO
    std::uint64_t rtprioHard = 0;
    std::uint64_t rttimeSoft = kUnlimited;  // RLIMIT_RTTIME, microseconds
    std::uint64_t rttimeHard = kUnlimited;
};

// What RealtimeKit says it grants.
struct RealtimeKitLimits {
    std::int64_t maxPriority = 0;    // MaxRealtimePriority
    std::int64_t rttimeUsecMax = 0;  // RTTimeUSecMax: the largest RLIMIT_RTTIME it accepts
};

// What to ask for, and how.
struct RealtimePlan {
    enum class Way { None, Direct, Service };
    Way way = Way::None;
    int priority = 0;
    std::uint64_t rttimeSoft = 0;  // RLIMIT_RTTIME to set first, microseconds
    std::uint64_t rttimeHard = 0;
    std::uint64_t rtprioSoft = 0;  // Direct: RLIMIT_RTPRIO's soft limit raised to this, when below
    std::string why;               // None: why not
};

// The decision. service is what RealtimeKit answered, or nothing when it was not asked or did
// not answer; the direct way is chosen whenever the process may, without asking it.
RealtimePlan PlanRealtime(bool exactTiming, const RealtimeAbilities& abilities,
                          const std::optional<RealtimeKitLimits>& service);

RealtimeAbilities ReadRealtimeAbilities();

// What the calling thread got.
struct RealtimeOutcome {
    bool obtained = false;
    int priority = 0;
    std::string how;  // "SCHED_RR 10 (RLIMIT_RTPRIO)", or why the normal policy stays
    std::string describe() const;
};

// Asks for the calling thread: directly when the abilities allow it, else from RealtimeKit on
// the bus that bus() connects to (called only when it is needed). When the thread turns
// real-time, SIGXCPU demotes it again.
RealtimeOutcome RequestRealtime(bool exactTiming, const RealtimeAbilities& abilities,
                                const std::function<QDBusConnection()>& bus);
// The same with the process's own abilities and the system bus.
RealtimeOutcome RequestRealtime(bool exactTiming);

// Raises RLIMIT_RTPRIO to the wanted priority while the process may (root), so that it can still
// ask for real-time priority by itself after it has given up its privileges.
void KeepRealtimeAllowance();
// What a program does once it is up: asks for the calling thread, and with verbose says on stderr
// "<program>: <outcome>", and again when SIGXCPU later demotes the thread.
RealtimeOutcome RequestRealtimeFor(const std::string& program, bool exactTiming, bool verbose);

}  // namespace boardlink
