#include "common/platform/platform.h"

#include <sched.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace boardlink {

namespace {

// The kernel wakes a sleeper some tens of microseconds after its deadline, and that lateness
// would add up cycle after cycle. So the sleep ends this much early and the rest is spent
// watching the clock. The lead follows the wake-ups seen: it grows at once when one came late
// and shrinks slowly while they are early, within these bounds.
constexpr std::int64_t kMinLeadNs = 20'000;
constexpr std::int64_t kMaxLeadNs = 250'000;
thread_local std::int64_t t_leadNs = 100'000;

std::atomic<bool> g_exactTiming{false};
std::atomic<SleepCheck> g_sleepCheck{nullptr};
// How often a sleep asks the check whether it is to end early.
constexpr std::int64_t kCheckEveryNs = 20'000'000;

std::int64_t toNs(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

timespec fromNs(std::int64_t ns) {
    return {static_cast<time_t>(ns / 1'000'000'000LL), static_cast<long>(ns % 1'000'000'000LL)};
}

// Sleeps until the deadline less the learnt lead, then adjusts the lead by how late that was.
void SleepMostOfTheWay(std::int64_t deadline, std::uint32_t ms) {
    // Never more than half the sleep early.
    const std::int64_t wakeAt =
        deadline - std::min<std::int64_t>(t_leadNs, static_cast<std::int64_t>(ms) * 500'000);
    const timespec wake = fromNs(wakeAt);
    // A signal wakes the sleeper early; the absolute deadline lets it go back to sleep for the rest.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
    const std::int64_t late = MonotonicNs() - deadline;
    if (late > 0)
        t_leadNs = std::min<std::int64_t>(kMaxLeadNs, t_leadNs + late / 2 + kMinLeadNs);
    else
        t_leadNs = std::max<std::int64_t>(kMinLeadNs, t_leadNs - t_leadNs / 32);
}

}  // namespace

void SetSleepCheck(SleepCheck check) {
    g_sleepCheck.store(check);
}

void SetExactTiming(bool on) {
    g_exactTiming.store(on, std::memory_order_relaxed);
}

bool ExactTiming() {
    return g_exactTiming.load(std::memory_order_relaxed);
}

void TightenTimerSlack() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void PlatformSleep(std::uint32_t ms) {
    PlatformSleepSince(MonotonicNs(), ms);
}

void PlatformSleepSince(std::int64_t startNs, std::uint32_t ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    const std::int64_t deadline = startNs + static_cast<std::int64_t>(ms) * 1'000'000LL;
    if (const SleepCheck check = g_sleepCheck.load()) {
        // A long sleep is taken in stretches, asking between them whether to end it now.
        for (std::int64_t now = MonotonicNs(); deadline - now > kCheckEveryNs; now = MonotonicNs()) {
            const timespec wake = fromNs(now + kCheckEveryNs);
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
            }
            if (check()) return;
        }
        if (check()) return;
        ms = static_cast<std::uint32_t>(std::max<std::int64_t>(1, (deadline - MonotonicNs()) / 1'000'000));
    }
    // With exact timing the whole sleep is spent watching the clock; otherwise only the last stretch.
    if (!ExactTiming()) SleepMostOfTheWay(deadline, ms);
    while (MonotonicNs() < deadline) {
    }
}

std::int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return toNs(now);
}

}  // namespace boardlink
