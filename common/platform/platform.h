#pragma once
// What the operating system gives the bus: a sleep with honest timing, and a monotonic clock.

#include <cstdint>

namespace boardlink {

// Lowers the calling thread's timer slack so sleeps end as close to their deadline as Linux allows.
void TightenTimerSlack();
// 0 yields the processor; N sleeps until an absolute monotonic deadline N ms from now, waking a
// little early and watching the clock for the last stretch, so it ends within microseconds of it.
// With exact timing on, N watches the clock all the way instead of sleeping.
void PlatformSleep(std::uint32_t ms);
// The same, ending N ms after startNs (a MonotonicNs reading taken before): what the caller did
// since then counts as part of the sleep.
void PlatformSleepSince(std::int64_t startNs, std::uint32_t ms);
// For the whole process: a sleep of more than a few ms asks check every 20 ms or so whether to
// end at once (true), so that a program can be interrupted in a long sleep. nullptr: never asked.
using SleepCheck = bool (*)();
void SetSleepCheck(SleepCheck check);
// Exact timing, for the whole process: a sleep keeps its processor busy watching the clock, so
// it ends on time even where the system wakes sleeping threads late (a virtual machine waking an
// idle processor can take a millisecond or more). Off by default.
void SetExactTiming(bool on);
bool ExactTiming();
// Nanoseconds on the monotonic clock.
std::int64_t MonotonicNs();

}  // namespace boardlink
