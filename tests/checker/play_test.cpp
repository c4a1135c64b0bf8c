// The play of a scenario on a session of the test's own: which span of the bus a condition sees
// after waits, conditions a session cannot judge, and a wait-for that runs out.

#include "checker/play.h"

#include <gtest/gtest.h>

#include <variant>

namespace checker {
namespace {

// LED 0 toggling every 100 ms from t = 0 (a write to port A at 0, 100, 200 ... ms); time passes
// only when the play lets it.
class ToggleSession : public Session {
public:
    std::string unjudgeable;  // the condition key this session cannot judge

    Ms now() override { return now_; }
    void advance(Ms ms) override {
        now_ += ms;
        while (next_ * 100.0 <= now_) {
            BusRow r;
            r.number = next_;
            r.timeMs = next_ * 100.0;
            r.operation = "write";
            r.reg = 0;
            r.value = next_ % 2 == 0 ? 0x01 : 0x00;
            r.text = "write PA";
            rows_.push_back(r);
            ++next_;
        }
    }
    std::string input(const std::string&) override { return {}; }
    bool canSetInputs() const override { return true; }
    std::optional<State> state(std::string&) override {
        State s;
        s.leds = rows_.empty() ? 0 : rows_.back().value;
        return s;
    }
    const std::vector<BusRow>& rows() override { return rows_; }
    bool rowsComplete() const override { return true; }
    const std::string& output() override { return output_; }
    std::optional<int> exitCode() override { return std::nullopt; }
    std::string cannotJudge(const Condition& c) const override {
        return c.key == unjudgeable ? "not here" : "";
    }

private:
    Ms now_ = 0;
    std::uint64_t next_ = 0;
    std::vector<BusRow> rows_;
    std::string output_;
};

Scenario Parse(const std::string& steps) {
    const auto parsed = ParseScenario("name: t\nmodule: led\ntime-limit: 10s\nsteps:\n" + steps, "t.yaml");
    if (const auto* e = std::get_if<ScenarioError>(&parsed)) ADD_FAILURE() << e->text();
    return std::get<Scenario>(parsed);
}

// The outcome of each check, "condition:P/F/S" in order.
std::string Outcomes(const RunResult& r) {
    std::string out;
    for (const CheckResult& c : r.checks) out += c.condition + ':' + "PFS"[static_cast<int>(c.outcome)] + ' ';
    return out;
}

TEST(Play, AConditionAfterWaitsSeesTheSpanOfTheWaits) {
    // A wait is part of the span the next check looks at: the toggles, the count and the step's
    // writes over the second that was waited, from where the step before the waits ended.
    ToggleSession session;
    const RunResult r = Play(Parse("  - wait-for: {leds: 0x01}\n"
                                   "  - wait: 500ms\n"
                                   "  - wait: 500ms\n"
                                   "  - expect: {toggles: {led: 0, every: 100ms, tolerance: 1%},"
                                   " count: {register: PA, min: 10, max: 10}}\n"
                                   "  - expect: {count: {register: PA, min: 10, max: 10}}\n"
                                   "  - wait-for: {leds: 0x00}\n"
                                   "  - expect: {count: {register: PA, min: 0, max: 0}}\n"),
                             session);
    EXPECT_EQ(Outcomes(r), "leds:P toggles:P count:P count:P leds:P count:P ") << r.checks[1].seen;
    EXPECT_TRUE(r.passed());
}

TEST(Play, WhatASessionCannotJudgeIsSkippedAndHoldsUpNoWaitFor) {
    ToggleSession session;
    session.unjudgeable = "exit";
    // alone, it waits out its timeout; with a judged condition, it ends when that one holds
    RunResult r = Play(Parse("  - wait-for: {exit: 0}\n    timeout: 750ms\n"
                             "  - wait-for: {leds: 0x01, exit: 0}\n"
                             "  - expect: {exit: 0, leds: 0x01}\n"),
                       session);
    EXPECT_EQ(Outcomes(r), "exit:S leds:P exit:S exit:S leds:P ");
    ASSERT_EQ(r.checks.size(), 5u);
    EXPECT_EQ(r.checks[0].note, "not here");
    EXPECT_DOUBLE_EQ(r.checks[0].time, 750);
    EXPECT_DOUBLE_EQ(r.checks[1].time, 800);
    EXPECT_TRUE(r.passed());

    // a wait-for that runs out fails its judged conditions, with how long it waited, and keeps the
    // reason of the skipped one
    ToggleSession other;
    other.unjudgeable = "exit";
    r = Play(Parse("  - wait-for: {exit: 0, leds: 0x02}\n    timeout: 300ms\n"), other);
    EXPECT_EQ(Outcomes(r), "exit:S leds:F ");
    EXPECT_EQ(r.checks[0].note, "not here");
    EXPECT_EQ(r.checks[1].note, "waited 300 ms");
    EXPECT_DOUBLE_EQ(r.checks[1].time, 300);
    EXPECT_FALSE(r.passed());
}

}  // namespace
}  // namespace checker
