#pragma once
// Multiplexed lamps as the eye sees them: the brightness of each lamp is the fraction of a recent
// window during which it was lit (persistence of vision). Rows of up to 16 lamps, bit k = lamp k.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "boardtime.h"

namespace board {

inline constexpr Time kPersistenceWindow = 100ms;

template <std::size_t Rows>
class Persistence {
public:
    using Frame = std::array<std::uint16_t, Rows>;
    using Brightness = std::array<std::array<float, 16>, Rows>;

    Persistence() { reset(); }
    void reset() {
        history_.clear();
        history_.push_back({Time::min(), Frame{}});
    }

    // The lamps lit from time t on.
    void set(const Frame& lit, Time t) {
        if (lit == history_.back().lit) return;
        history_.push_back({t, lit});
        while (history_.size() > 2 && history_[1].t <= t - kPersistenceWindow) history_.pop_front();
    }
    const Frame& lit() const { return history_.back().lit; }

    // 0..1 per lamp over the window that ends at now.
    Brightness brightness(Time now) const {
        std::array<std::array<Time, 16>, Rows> on{};
        const Time start = now - kPersistenceWindow;
        for (std::size_t i = 0; i < history_.size(); ++i) {
            const Time from = std::max(history_[i].t, start);
            const Time to = std::min(i + 1 < history_.size() ? history_[i + 1].t : now, now);
            if (to <= from) continue;
            for (std::size_t r = 0; r < Rows; ++r)
                for (int k = 0; k < 16; ++k)
                    if (history_[i].lit[r] >> k & 1) on[r][k] += to - from;
        }
        Brightness b{};
        for (std::size_t r = 0; r < Rows; ++r)
            for (int k = 0; k < 16; ++k)
                b[r][k] = static_cast<float>(static_cast<double>(on[r][k].count()) /
                                             static_cast<double>(kPersistenceWindow.count()));
        return b;
    }

private:
    struct Change {
        Time t;
        Frame lit;
    };
    std::deque<Change> history_;  // lit frames with the time they began, oldest first
};

}  // namespace board
