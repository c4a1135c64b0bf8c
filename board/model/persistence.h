#pragma once
// Multiplexed lamps as the eye sees them. Over the eye's span (the last 40 to 50 ms) each lamp's
// on-time is summed; a lamp looks lit when it is on for a good share of the time the display's
// brightest lamp is on, so a scan faster than the eye resolves (each digit a quarter of the time)
// reads steady as its digits, a slower one walks or flickers as it does on a real board, and a
// pattern that reaches a digit for much less time than its own (a ghost) does not light it. The
// share of time each lamp was on is also kept over the last half second, for its brightness.
// Rows of up to 16 lamps, bit k = lamp k.
//
// The on-times are kept in fixed slices of the window, so memory and the cost of a reading stay
// the same whatever the number of changes or their time stamps.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "common/chips/boardtime.h"

namespace board {

inline constexpr Time kPersistenceWindow = 500ms;
// What the eye merges into one picture: a lamp off for longer than this is seen to go out.
inline constexpr Time kEyeSpan = 50ms;
// A lamp looks lit when on for at least this share of the time the display's brightest lamp is.
inline constexpr float kLitShare = 0.4f;
// A display whose brightest lamp is on for less than this share of the half second looks dark.
inline constexpr float kVisibleFraction = 0.005f;

// One lamp of a multiplexed display.
struct Lamp {
    float onFraction = 0.0f;  // share of the last half second it was on
    float level = 0.0f;       // over the eye's span, its on-time relative to the brightest lamp's, 0..1
    bool lit = false;         // level of at least kLitShare: a person reads it as lit
};

template <std::size_t Rows>
class Persistence {
public:
    using Frame = std::array<std::uint16_t, Rows>;
    using Lamps = std::array<std::array<Lamp, 16>, Rows>;

    Persistence() { reset(); }
    void reset() {
        lit_ = {};
        started_ = false;
        slices_ = {};
    }

    // The lamps lit from time t on, never before the last change.
    void set(const Frame& lit, Time t) {
        if (!started_) start(t);
        if (lit == lit_) return;
        account(t);
        lit_ = lit;
    }
    const Frame& lit() const { return lit_; }

    // Each lamp at now (or at the last change, if that is later): its share of the half second
    // that ends there, and how it looks over the eye's span that ends there.
    Lamps lamps(Time now) const {
        Lamps out{};
        if (!started_) return out;
        const OnShares longer = shares(now, kSlices);
        const OnShares eye = shares(now, kEyeSlices);
        double brightest = 0.0;
        double brightestLonger = 0.0;
        for (std::size_t r = 0; r < Rows; ++r)
            for (int k = 0; k < 16; ++k) {
                out[r][k].onFraction = static_cast<float>(std::min(longer[r][k], 1.0));
                brightestLonger = std::max(brightestLonger, longer[r][k]);
                brightest = std::max(brightest, eye[r][k]);
            }
        // Too little light to be seen at all is judged over the half second: a stray pulse of a
        // millisecond is a large share of the eye's span, yet nobody sees it.
        if (brightestLonger < kVisibleFraction || brightest <= 0.0) return out;
        for (std::size_t r = 0; r < Rows; ++r)
            for (int k = 0; k < 16; ++k) {
                Lamp& lamp = out[r][k];
                lamp.level = static_cast<float>(std::min(1.0, eye[r][k] / brightest));
                lamp.lit = lamp.level >= kLitShare;
            }
        return out;
    }

private:
    static constexpr std::int64_t kSlices = 50;
    static constexpr Time kSlice = kPersistenceWindow / kSlices;
    static constexpr std::int64_t kEyeSlices = kEyeSpan / kSlice;
    using OnShares = std::array<std::array<double, 16>, Rows>;

    // Each lamp's share of on-time over the last `count` slices up to now (or the last change):
    // the slice now falls in counts as far as it has gone.
    OnShares shares(Time now, std::int64_t count) const {
        const Time end = std::max(now, since_);
        const std::int64_t last = SliceOf(end);
        const std::int64_t first = last - count + 1;
        const Time windowStart = SliceStart(first);
        std::array<std::array<std::int64_t, 16>, Rows> on{};
        for (std::int64_t n = std::max({first, newest_ - kSlices + 1}); n <= newest_; ++n)
            for (std::size_t r = 0; r < Rows; ++r)
                for (int k = 0; k < 16; ++k) on[r][k] += slices_[Ring(n)][r][k];
        // The lamps lit now have been on since the last change.
        const Time tail = Elapsed(std::max(since_, windowStart), end);
        for (std::size_t r = 0; r < Rows; ++r)
            for (int k = 0; k < 16; ++k)
                if (lit_[r] >> k & 1) on[r][k] += tail.count();
        const double length = static_cast<double>(Elapsed(windowStart, end).count());
        OnShares out{};
        for (std::size_t r = 0; r < Rows; ++r)
            for (int k = 0; k < 16; ++k)
                out[r][k] = length > 0 ? static_cast<double>(on[r][k]) / length : 0.0;
        return out;
    }
    using OnTimes = std::array<std::array<std::int32_t, 16>, Rows>;  // nanoseconds within one slice

    static std::int64_t SliceOf(Time t) {
        const std::int64_t n = t.count() / kSlice.count();
        return t.count() % kSlice.count() < 0 ? n - 1 : n;
    }
    static Time SliceStart(std::int64_t n) {
        if (n > Time::max().count() / kSlice.count()) return Time::max();
        if (n < Time::min().count() / kSlice.count()) return Time::min();
        return n * kSlice;
    }
    static std::size_t Ring(std::int64_t n) {
        return static_cast<std::size_t>((n % kSlices + kSlices) % kSlices);
    }

    void start(Time t) {
        started_ = true;
        since_ = t;
        newest_ = SliceOf(t);
        slices_ = {};
    }

    // Adds the on-time of the lamps lit now, from since_ to until (not before since_).
    void account(Time until) {
        const std::int64_t last = SliceOf(until);
        if (last - newest_ >= kSlices) {
            slices_ = {};
            since_ = std::max(since_, SliceStart(last - kSlices + 1));
        } else {
            for (std::int64_t n = newest_ + 1; n <= last; ++n) slices_[Ring(n)] = {};
        }
        newest_ = last;
        while (since_ < until) {
            const std::int64_t n = SliceOf(since_);
            const Time end = std::min(until, SliceStart(n + 1));
            const auto on = static_cast<std::int32_t>(Elapsed(since_, end).count());
            OnTimes& slice = slices_[Ring(n)];
            for (std::size_t r = 0; r < Rows; ++r)
                for (unsigned bits = lit_[r]; bits; bits &= bits - 1) slice[r][std::countr_zero(bits)] += on;
            since_ = end;
        }
    }

    Frame lit_{};
    bool started_ = false;
    Time since_{};                           // the on-time is summed up to here
    std::int64_t newest_ = 0;                // the slice that holds since_
    std::array<OnTimes, kSlices> slices_{};  // slice n at n % kSlices
};

}  // namespace board
