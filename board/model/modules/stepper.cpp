// The stepping motor on PA0..PA3, one coil phase a line.

#include <cmath>
#include <deque>

#include "board/model/modules/types.h"
#include "board/model/modules/words.h"

namespace board {

namespace {

using P = Ppi8255::Port;

constexpr Time kIdleAfter = 1s;   // rates and pitches read 0 after this long without an edge
constexpr Time kRateWindow = 1s;  // the rate is the average over this

class Stepper : public Copyable<Stepper> {
public:
    explicit Stepper(WarningLog& log) : log_(&log) {}
    std::unique_ptr<Module> clone(WarningLog& log) const override {
        auto copy = std::make_unique<Stepper>(*this);
        copy->log_ = &log;
        return copy;
    }
    std::size_t bytes() const override { return sizeof(Stepper) + moves_.size() * sizeof(Time); }
    void reset() override {
        phases_ = 0;
        position_ = 0;
        steps_ = 0;
        invalid_ = false;
        halfSteps_ = false;
        moves_.clear();
    }
    void outputsChanged(const PpiLines& l, Time t) override {
        const std::uint8_t phases = l.value(P::A) & wiring::kPhaseLines;
        if (phases == phases_) return;
        phases_ = phases;
        if (!phases) return;  // nothing energised: the rotor stays where it is
        const int target = StepperTarget(phases);
        if (target < 0) {
            invalid_ = true;
            log_->add(t, Format("Stepper: pattern 0x%x energises opposite phases, no position", phases));
            return;
        }
        invalid_ = false;
        int move = ((target - static_cast<int>(position_ % 8)) % 8 + 8) % 8;
        if (move > 4) move -= 8;
        // Exactly opposite the rotor the pull has no torque: the rotor does not move.
        if (move == 0 || move == 4) return;
        position_ += move;
        ++steps_;
        halfSteps_ = move == 1 || move == -1;
        moved(t);
    }
    void fill(Snapshot& s, Time now) const override {
        StepperView& v = s.stepper;
        v.phases = phases_;
        v.position = position_;
        // Twelve electrical turns make one turn of the shaft.
        v.angle = std::fmod(std::fmod(position_ * wiring::kDegreesPerHalfStep, 360.0) + 360.0, 360.0);
        v.steps = steps_;
        v.invalid = invalid_;
        v.halfSteps = halfSteps_;
        v.stepRateHz = 0.0;
        if (moves_.size() < 2 || Elapsed(moves_.back(), now) > kIdleAfter) return;
        // Moves with no time between them (one time stamp) give no rate.
        const Time span = Elapsed(moves_.front(), moves_.back());
        if (span > Time{})
            v.stepRateHz = 1e9 * static_cast<double>(moves_.size() - 1) / static_cast<double>(span.count());
    }
    std::string meaning(const LineChange& c) const override {
        const auto phases = [](const PpiLines& l) { return unsigned{l.value(P::A)} & wiring::kPhaseLines; };
        const unsigned now = phases(c.after);
        if (now == phases(c.before)) return {};
        if (!now) return "phases off";
        const int target = StepperTarget(static_cast<std::uint8_t>(now));
        if (target < 0) return Format("phase 0x%02x: opposite phases, no position", now);
        return Format("step to phase 0x%02x (half step %d)", now, target);
    }

private:
    // A rate above 4 kHz is averaged over less than a second.
    static constexpr std::size_t kMovesKept = 4096;

    // Keeps the moves of the last second before t, and the last two of a run (a slow motor's rate).
    void moved(Time t) {
        if (!moves_.empty() && Elapsed(moves_.back(), t) > kIdleAfter) moves_.clear();  // a new run
        moves_.push_back(t);
        while (moves_.size() > 2 && Elapsed(moves_[1], t) > kRateWindow) moves_.pop_front();
        while (moves_.size() > kMovesKept) moves_.pop_front();
    }

    WarningLog* log_;
    std::uint8_t phases_ = 0;  // energised phases
    long position_ = 0;        // half steps from power-on
    long steps_ = 0;           // moves made
    bool invalid_ = false;     // the last pattern had no position
    bool halfSteps_ = false;   // the last move was a half step
    std::deque<Time> moves_;   // times of the recent moves, oldest first
};

std::string StepperWiring() {
    using namespace wiring;
    return Lines(kPortA, kPhaseLines) + ": coil phases A..D, " + Format("%g", 2 * kDegreesPerHalfStep) +
           " degrees a full step, " + Format("%g", kDegreesPerHalfStep) + " a half step";
}

void StepperState(const Snapshot& s, std::string& out) {
    const StepperView& v = s.stepper;
    out += "stepper phases=" + HexText(v.phases, 2) + " position=" + std::to_string(v.position) +
           " angle=" + FixedText(v.angle, 1) + " steps=" + std::to_string(v.steps) +
           " invalid=" + (v.invalid ? "1" : "0") + " rate=" + FixedText(v.stepRateHz, 1) +
           (v.halfSteps ? " half-steps/s" : " steps/s") + '\n';
}

}  // namespace

const ModuleType kStepperType{
    ModuleKind::Stepper,
    [](WarningLog& log) -> std::unique_ptr<Module> { return std::make_unique<Stepper>(log); }, StepperWiring,
    StepperState};

}  // namespace board
