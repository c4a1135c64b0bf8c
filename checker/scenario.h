#pragma once
// A scenario: what a program is checked against. A YAML file of a name, the module to plug, a time
// limit and steps, each step one key:
//
//   name: LED 0 blinks
//   module: led
//   time-limit: 10s
//   steps:
//     - dip: 1 on                      inputs, as the board's control commands take them
//     - key: 5 press                   press = down, 200 ms, up
//     - wait: 500ms
//     - wait-for: {leds: 0x01}         until the conditions hold, at most timeout (2 s unless given)
//       timeout: 3s
//     - expect: {lcd-1: "HELLO", toggles: {led: 0, every: 500ms, tolerance: 5%}}
//
// Every key and step is known, or the scenario is refused with its file:line:column: a scenario
// never half-runs. Times are relative to the previous step. A check "since the step" (count,
// no-warnings, toggles, stepper-direction) looks at the span since the last input or wait-for:
// the waits in between are part of it. docs/checking.md is the reference.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace checker {

using Ms = double;  // milliseconds

// How far a measured value may be from the expected one: absolute, or a share of the expected.
struct Tolerance {
    double amount = 0.0;
    bool relative = false;  // amount is a fraction (0.05 for 5 %)
    double of(double expected) const;
    std::string text() const;  // "0.05", "5%"
};

// A value with its tolerance: "2.5", "2.5 ± 0.05", "440 +- 2%".
struct Approx {
    double value = 0.0;
    Tolerance tolerance;
    bool holds(double seen) const;
    std::string text() const;
};

enum class ConditionKind {
    Leds,              // leds: 0x05                    the LED bank's byte
    Ssr,               // ssr: "1 0 0 1"
    Relay,             // relay: on
    Dac,               // dac: 2.5 ± 0.05               volts
    Segments,          // segments: "12.34"             digits as read, or a list of four bytes
    Dots,              // dots: [7 rows of 16 '#'/'.']
    LcdLine,           // lcd-1: "HELLO"                trailing blanks do not count
    LcdCursor,         // lcd-cursor: "1,5"             line,column as state shows it
    Mode,              // mode: 0x80                    the PPI's mode word now
    MotorDrive,        // motor-drive: right            left, stop, right
    MotorSpeed,        // motor-speed: 0.5 ± 0.05
    StepperPosition,   // stepper-position: 200 ± 0     half steps from power-on
    StepperDirection,  // stepper-direction: forward    forward, backward, still: since the previous step
    StepperRate,       // stepper-rate: 100 ± 5%        moves per second
    Speaker,           // speaker: 440 ± 2%             Hz
    Dip,               // dip: "1 0 1 0"
    Dcin,              // dcin: "0 0 0 1"
    StdoutHas,         // stdout-has: "text"            anywhere in the program's stdout
    StdoutLine,        // stdout-line: "CH0 255"        a whole line of it
    NoWarnings,        // no-warnings: since-start | since-step
    FirstMode,         // first-mode: 0x80              the program's first bus operation is this mode word
    Count,             // count: {register: PA, access: write, value: 0x01, min: 1, max: 9, since: step}
    Toggles,  // toggles: {led: 0, every: 500ms, tolerance: 5%}   over the span since the previous step
    Exited,   // exit: 0                       the program has ended with this exit code
};

struct Condition {
    ConditionKind kind{};
    std::string key;  // as written
    int line = 0, column = 0;
    std::string written;  // the value as written, for reports

    long number = 0;   // leds, mode, first-mode, relay 0/1, drive -1/0/1, direction -1/0/1, exit code
    int index = 0;     // lcd line 1/2; led of toggles
    Approx approx;     // dac, speeds, rates, position, speaker, toggles' period
    std::string text;  // lcd line, stdout text, "1 0 1 0"
    std::array<int, 4> segments{};    // bytes, digit 1 first
    std::array<std::string, 7> dots;  // rows
    int line2 = 0, column2 = 0;       // lcd cursor
    // count
    int reg = -1;              // 0..3 PA, PB, PC, control; -1 any
    int access = 0;            // 0 any, 1 write, 2 read
    std::optional<int> value;  // a byte
    long min = 0, max = -1;    // max -1: no upper bound
    bool sinceStart = false;   // count, no-warnings: since the start rather than the previous step
};

enum class StepKind { Input, Wait, WaitFor, Expect };

struct Step {
    StepKind kind{};
    int line = 0, column = 0;
    std::string name;     // given with name:, else made from the step
    std::string command;  // Input: the board's control command ("dip 1 on", "key 5 down")
    bool press = false;   // Input: key press, the key let go after kPressHold
    Ms duration = 0;      // Wait; WaitFor's timeout
    std::vector<Condition> conditions;
};

inline constexpr Ms kPressHold = 200;
inline constexpr Ms kDefaultWaitForTimeout = 2000;
inline constexpr Ms kDefaultTimeLimit = 30000;
inline constexpr Ms kMostTimeLimit = 3600000;

struct Scenario {
    std::string file;
    std::string name;
    std::string module;  // as the board's `module` command takes it
    Ms timeLimit = kDefaultTimeLimit;
    std::vector<Step> steps;
};

struct ScenarioError {
    std::string file;
    int line = 0, column = 0;  // 1-based; 0 when not known
    std::string message;
    std::string text() const;  // "file:line:column: message"
};

std::variant<Scenario, ScenarioError> ParseScenario(std::string_view yaml, const std::string& file);
// Reads and parses a file; an unreadable file is an error at line 0.
std::variant<Scenario, ScenarioError> LoadScenario(const std::string& path);

// Parsing pieces, for the tests and the conditions' texts.
std::optional<Ms> ParseDuration(std::string_view text);  // "500ms", "2s", "1.5 s", "1min"
std::optional<Approx> ParseApprox(std::string_view text, Tolerance fallback);
std::optional<int> SegmentCode(char c);  // '0'..'9', ' ', '-', and some letters
std::string FormatMs(Ms ms);             // "1.250 s"

}  // namespace checker
