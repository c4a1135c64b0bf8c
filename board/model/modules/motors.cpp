// The two DC motor modules on PA0 (left) and PA1 (right): one runs at full speed, the other at the speed port
// B gives.

#include <algorithm>
#include <cmath>

#include "board/model/modules/types.h"
#include "board/model/modules/words.h"

namespace board {

namespace {

using P = Ppi8255::Port;

constexpr Time kMotorTimeConstant = 200ms;

int Direction(const PpiLines& l) {
    const bool left = l.high(P::A, wiring::kMotorLeft);
    const bool right = l.high(P::A, wiring::kMotorRight);
    return left == right ? 0 : (left ? -1 : 1);
}

std::string DirectionWords(const LineChange& c) {
    if (!c.touched(P::A)) return {};
    static constexpr const char* kWords[] = {"motor left", "motor stop", "motor right"};
    return kWords[Direction(c.after) + 1];
}

class OnOffMotor : public Copyable<OnOffMotor> {
public:
    void reset() override { drive_ = 0; }
    void outputsChanged(const PpiLines& l, Time) override { drive_ = Direction(l); }
    void fill(Snapshot& s, Time) const override { s.motor = {drive_, static_cast<double>(drive_)}; }
    std::string meaning(const LineChange& c) const override { return DirectionWords(c); }

private:
    int drive_ = 0;  // -1 left, 0 stop, +1 right, always at full speed
};

// The speed follows its target with a first-order response.
class SpeedMotor : public Copyable<SpeedMotor> {
public:
    void reset() override {
        drive_ = 0;
        target_ = 0.0;
        from_ = 0.0;
        since_ = Time{};
    }
    void outputsChanged(const PpiLines& l, Time t) override {
        const int drive = Direction(l);
        const double target = drive * (l.value(P::B) / 255.0);
        if (drive == drive_ && target == target_) return;
        from_ = speedAt(t);
        since_ = t;
        drive_ = drive;
        target_ = target;
    }
    void fill(Snapshot& s, Time now) const override { s.motor = {drive_, speedAt(now)}; }
    std::string meaning(const LineChange& c) const override {
        if (c.address == P::B) return Format("speed %u of 255", c.value);
        return DirectionWords(c);
    }

private:
    double speedAt(Time t) const {
        const double elapsed = std::chrono::duration<double>(std::max(Elapsed(since_, t), Time{})).count();
        const double tau = std::chrono::duration<double>(kMotorTimeConstant).count();
        return target_ + (from_ - target_) * std::exp(-elapsed / tau);
    }

    int drive_ = 0;        // direction asked for
    double target_ = 0.0;  // signed speed asked for
    double from_ = 0.0;    // signed speed when the target last changed
    Time since_{};         // when the target last changed
};

std::string OnOffMotorWiring() {
    using namespace wiring;
    return MotorLines();
}

void OnOffMotorState(const Snapshot& s, std::string& out) {
    // The two motors share one view and one line.
    out += "motor drive=" + std::to_string(s.motor.drive) + " speed=" + FixedText(s.motor.speed, 3) + '\n';
}

std::string SpeedMotorWiring() {
    using namespace wiring;
    return MotorLines() + ", " + Port(kPortB) + ": speed code / 255";
}

}  // namespace

const ModuleType kOnOffMotorType{
    ModuleKind::OnOffMotor,
    [](WarningLog&) -> std::unique_ptr<Module> { return std::make_unique<OnOffMotor>(); }, OnOffMotorWiring,
    OnOffMotorState};

const ModuleType kSpeedMotorType{
    ModuleKind::SpeedMotor,
    [](WarningLog&) -> std::unique_ptr<Module> { return std::make_unique<SpeedMotor>(); }, SpeedMotorWiring,
    nullptr};

}  // namespace board
