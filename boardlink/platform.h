#pragma once
// What the operating system gives the bus: a sleep with honest timing, and a monotonic clock.

#include <cstdint>

namespace boardlink {

// Lowers the calling thread's timer slack so sleeps end as close to their deadline as Linux allows.
void TightenTimerSlack();
// 0 yields the processor; N sleeps until an absolute monotonic deadline N ms from now, waking a
// little early and watching the clock for the last stretch, so it ends within microseconds of it.
void PlatformSleep(std::uint32_t ms);
// Nanoseconds on the monotonic clock.
std::int64_t MonotonicNs();

}  // namespace boardlink
