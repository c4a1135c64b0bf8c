// The scenario format: good scenarios read as meant, bad ones refused at the line and column of
// the fault, so that a scenario never half-runs.

#include "checker/scenario.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace checker {
namespace {

// Head shared by the tests that add steps after it: name, module and an open steps list, with each
// appended item indented under steps. Module names match whatever the case, since "LED" in the
// first test parses as well as "led".
const char* kHead = "name: t\nmodule: led\nsteps:\n";

// Any parse error is recorded as a non-fatal failure that shows the message and the whole input.
// An empty Scenario is then returned so the test goes on, and its ASSERT_EQ on the step count
// stops it there.
Scenario Good(const std::string& yaml) {
    auto parsed = ParseScenario(yaml, "s.yaml");
    if (auto* e = std::get_if<ScenarioError>(&parsed)) ADD_FAILURE() << e->text() << "\n" << yaml;
    return std::holds_alternative<Scenario>(parsed) ? std::get<Scenario>(parsed) : Scenario{};
}

TEST(Scenario, ReadsEveryStepAndTheHead) {
    const Scenario s = Good(
        "name: LED 0 blinks\n"
        "module: LED\n"
        "time-limit: 1.5s\n"
        "steps:\n"
        "  - dip: 1 on\n"
        "  - key: A press\n"
        "  - knob: 1 2.5\n"
        "  - wait: 500ms\n"
        "  - wait-for: {leds: 0x01}\n"
        "    timeout: 3s\n"
        "    name: first LED\n"
        "  - expect: {lcd-1: \"HI\", dac: 2.5 ± 0.05, speaker: 440 +- 2%, segments: \"1.2 -\"}\n");
    EXPECT_EQ(s.name, "LED 0 blinks");
    EXPECT_EQ(s.timeLimit, 1500);
    ASSERT_EQ(s.steps.size(), 6u);
    EXPECT_EQ(s.steps[0].command, "dip 1 on");
    EXPECT_EQ(s.steps[1].command, "key A");
    EXPECT_TRUE(s.steps[1].press);
    EXPECT_EQ(s.steps[2].command, "knob 1 2.5");
    EXPECT_EQ(s.steps[3].kind, StepKind::Wait);
    EXPECT_EQ(s.steps[3].duration, 500);
    EXPECT_EQ(s.steps[4].kind, StepKind::WaitFor);
    EXPECT_EQ(s.steps[4].duration, 3000);
    EXPECT_EQ(s.steps[4].name, "first LED");
    EXPECT_EQ(s.steps[4].conditions.at(0).number, 1);
    EXPECT_EQ(s.steps[4].line, 9);
    const auto& c = s.steps[5].conditions;
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].text, "HI");
    EXPECT_EQ(c[1].approx.value, 2.5);
    EXPECT_EQ(c[1].approx.tolerance.amount, 0.05);
    EXPECT_TRUE(c[2].approx.tolerance.relative);
    EXPECT_DOUBLE_EQ(c[2].approx.tolerance.amount, 0.02);
    EXPECT_EQ(c[3].segments, (std::array<int, 4>{0x06 | 0x80, 0x5B, 0x00, 0x40}));
    EXPECT_EQ(c[3].line, 12);
}

// A leading zero stays decimal, so 010 reads as 10, and 0b marks binary, so 0b10000000 is 0x80.
// Register pa maps to 0, and for this count min comes out as 1 and max as -1. A head without
// time-limit and a wait-for without timeout take the defaults. ParseDuration allows a space before
// the unit and fractions ("0.5s" gives 500). It refuses a bare number, an hour unit and negatives.
TEST(Scenario, NumbersDurationsAndDefaults) {
    const Scenario s = Good(std::string(kHead) +
                            "  - expect: {leds: 010, mode: 0b10000000, toggles: {led: 7, every: 1s},"
                            " count: {register: pa, value: 255}}\n"
                            "  - wait-for: {exit: 0}\n");
    EXPECT_EQ(s.timeLimit, kDefaultTimeLimit);
    const auto& c = s.steps[0].conditions;
    EXPECT_EQ(c[0].number, 10);  // no octal
    EXPECT_EQ(c[1].number, 0x80);
    EXPECT_EQ(c[2].approx.value, 1000);
    EXPECT_DOUBLE_EQ(c[2].approx.tolerance.amount, 0.05);
    EXPECT_EQ(c[3].reg, 0);
    EXPECT_EQ(c[3].min, 1);
    EXPECT_EQ(c[3].max, -1);
    EXPECT_EQ(s.steps[1].duration, kDefaultWaitForTimeout);
    EXPECT_EQ(ParseDuration("2 min"), 120000);
    EXPECT_EQ(ParseDuration("0.5s"), 500);
    EXPECT_FALSE(ParseDuration("500"));
    EXPECT_FALSE(ParseDuration("5h"));
    EXPECT_FALSE(ParseDuration("-1s"));
}

// One input that must be refused, the 1-based line and column the error must name, and a phrase
// its message must contain.
struct Bad {
    const char* yaml;
    int line, column;
    const char* says;
};

TEST(Scenario, RefusesWithLineAndColumn) {
    // Columns point at the offending token, not the line start. "wiat" is at column 5 and the
    // second "leds" at 23, so a duplicate is blamed at its second occurrence. A missing head key
    // is reported at 1:1. A malformed document passes the YAML library's own message through.
    const Bad cases[] = {
        {"name: t\nmodule: led\nsteps:\n  - wiat: 1s\n", 4, 5, "unknown step 'wiat'"},
        {"name: t\nmodule: led\nsteps:\n  - expect: {ledz: 1}\n", 4, 14, "unknown key 'ledz'"},
        {"name: t\nmodule: led\ncolour: red\nsteps:\n  - wait: 1s\n", 3, 1, "unknown key 'colour'"},
        {"name: t\nmodule: toaster\nsteps:\n  - wait: 1s\n", 2, 9, "no module is called 'toaster'"},
        {"name: t\nmodule: led\nsteps:\n  - wait: 500\n", 4, 11, "duration with its unit"},
        {"name: t\nmodule: led\nsteps:\n  - dip: 5 on\n", 4, 10, "<1..4> on|off"},
        {"name: t\nmodule: led\nsteps:\n  - key: C press\n", 4, 10, "<0..9|A|B>"},
        {"name: t\nmodule: led\nsteps:\n  - knob: 0 5.1\n", 4, 11, "volts 0..5"},
        {"name: t\nmodule: led\nsteps:\n  - expect: {leds: 256}\n", 4, 20, "from 0 to 255"},
        {"name: t\nmodule: led\nsteps:\n  - expect: {segments: \"12345\"}\n", 4, 24, "segments"},
        {"name: t\nmodule: led\nsteps:\n  - expect: {lcd-1: \"12345678901234567\"}\n", 4, 21,
         "16 characters"},
        {"name: t\nmodule: led\nsteps:\n  - wait: 1s\n    timeout: 2s\n", 5, 5,
         "timeout belongs to wait-for"},
        {"name: t\nmodule: led\nsteps:\n  - wait: 1s\n    expect: {leds: 1}\n", 5, 5, "one step a list item"},
        {"name: t\nmodule: led\nsteps:\n  - expect: {count: {register: PD}}\n", 4, 32, "register must be"},
        {"name: t\nmodule: led\nsteps:\n  - expect: {count: {min: 3, max: 2}}\n", 4, 35, "max is below min"},
        {"name: t\nmodule: led\nsteps:\n  - expect: {toggles: {led: 0, evry: 1s}}\n", 4, 32,
         "unknown key 'evry'"},
        {"name: t\nmodule: led\nsteps:\n  - expect: {dac: 2.5 ± x}\n", 4, 19, "dac must be a number"},
        {"name: t\nmodule: led\nsteps:\n  - expect: {leds: 1, leds: 2}\n", 4, 23, "given twice"},
        {"name: t\nmodule: led\nsteps: []\n", 3, 8, "at least one step"},
        {"name: t\nmodule: led\nsteps:\n  - expect: {dots: [\"#\"]}\n", 4, 20, "seven rows"},
        {"name: t\nmodule: led\nsteps:\n  - expect: [leds]\n", 4, 13, "mapping of conditions"},
        {"name: t\nsteps:\n  - wait: 1s\n", 1, 1, "needs name, module and steps"},
        {"name: [t\nmodule: led\n", 2, 7, "end of sequence flow"},  // YAML itself
        {"", 1, 1, "empty"},
    };
    // Each case must yield an error with that exact position and phrase. Its text() must also
    // begin with the file name given to ParseScenario, then the line and a colon; rfind at
    // position 0 is a starts-with test.
    for (const Bad& b : cases) {
        const auto parsed = ParseScenario(b.yaml, "bad.yaml");
        const auto* e = std::get_if<ScenarioError>(&parsed);
        ASSERT_NE(e, nullptr) << b.yaml;
        EXPECT_EQ(e->line, b.line) << e->text();
        EXPECT_EQ(e->column, b.column) << e->text();
        EXPECT_NE(e->message.find(b.says), std::string::npos) << e->text();
        EXPECT_EQ(e->text().rfind("bad.yaml:" + std::to_string(b.line) + ':', 0), 0u) << e->text();
    }
}

TEST(Scenario, ApproxAtItsEdges) {
    // 500 ± 5% accepts 475 through 525 with both ends included, and anything a tenth beyond is
    // refused. Each dereference requires the parse to succeed.
    const Approx rel = *ParseApprox("500 ± 5%", {});
    EXPECT_TRUE(rel.holds(525));
    EXPECT_TRUE(rel.holds(475));
    EXPECT_FALSE(rel.holds(525.1));
    EXPECT_FALSE(rel.holds(474.9));
    const Approx abs = *ParseApprox("2.5 +- 0.05", {});
    EXPECT_TRUE(abs.holds(2.55));
    EXPECT_FALSE(abs.holds(2.551));
    // With no tolerance only the value itself holds.
    const Approx exact = *ParseApprox("200", {});
    EXPECT_TRUE(exact.holds(200));
    EXPECT_FALSE(exact.holds(201));
}

}  // namespace
}  // namespace checker
