// The speaker on PA5: the cone follows the line.

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

#include "board/model/modules/types.h"
#include "board/model/modules/words.h"

namespace board {

namespace {

using P = Ppi8255::Port;

constexpr Time kIdleAfter = 1s;       // rates and pitches read 0 after this long without an edge
constexpr Time kPitchWindow = 500ms;  // the pitch is the median period over this

class Speaker : public Copyable<Speaker> {
public:
    std::size_t bytes() const override { return sizeof(Speaker) + periods_.size() * sizeof(Period); }
    void reset() override {
        level_ = false;
        lastRise_.reset();
        periods_.clear();
    }
    void outputsChanged(const PpiLines& l, Time t) override {
        const bool level = l.high(P::A, wiring::kSpeaker);
        if (level && !level_) rose(t);
        level_ = level;
    }
    void fill(Snapshot& s, Time now) const override {
        s.speaker.level = level_;
        s.speaker.frequencyHz = 0.0;
        if (periods_.empty() || Elapsed(*lastRise_, now) > kIdleAfter) return;
        // The median ignores the long level a burst leaves between two bursts.
        std::vector<Time> lengths;
        lengths.reserve(periods_.size());
        for (const Period& p : periods_) lengths.push_back(p.length);
        const auto middle = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2);
        std::nth_element(lengths.begin(), middle, lengths.end());
        s.speaker.frequencyHz = 1e9 / static_cast<double>(middle->count());
    }
    std::string meaning(const LineChange& c) const override {
        if (!c.touched(P::A)) return {};
        return level_ ? "cone out" : "cone in";
    }

private:
    // A tone above 16 kHz is judged on less than the window.
    static constexpr std::size_t kPeriodsKept = 8192;

    struct Period {
        Time end;     // the rising edge that ends it
        Time length;  // from the rising edge before, never 0
    };

    void rose(Time t) {
        // Edges with one time stamp have no period to hear.
        if (lastRise_ && t > *lastRise_) {
            periods_.push_back({t, Elapsed(*lastRise_, t)});
            while (Elapsed(periods_.front().end, t) > kPitchWindow) periods_.pop_front();
            while (periods_.size() > kPeriodsKept) periods_.pop_front();
        }
        lastRise_ = t;
    }

    bool level_ = false;            // cone position
    std::optional<Time> lastRise_;  // time of the last rising edge
    std::deque<Period> periods_;    // between rising edges in the last half second, oldest first
};

std::string SpeakerWiring() {
    using namespace wiring;
    return Line(kPortA, kSpeaker) + ": the cone follows the level";
}

void SpeakerState(const Snapshot& s, std::string& out) {
    out += std::string("speaker level=") + (s.speaker.level ? "1" : "0") +
           " frequency=" + FixedText(s.speaker.frequencyHz, 1) + '\n';
}

}  // namespace

const ModuleType kSpeakerType{
    ModuleKind::Speaker, [](WarningLog&) -> std::unique_ptr<Module> { return std::make_unique<Speaker>(); },
    SpeakerWiring, SpeakerState};

}  // namespace board
