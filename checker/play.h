#pragma once
// Plays a scenario on a session (a live board with the program running, or a recording replayed)
// and judges each of its checks. Plain C++: tests drive it with a session of their own.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "checker/conditions.h"
#include "checker/scenario.h"
#include "checker/state.h"

namespace checker {

// What the play needs of a board and a program.
class Session {
public:
    virtual ~Session() = default;
    // Milliseconds since the program started (a recording: since it began).
    virtual Ms now() = 0;
    // Lets time pass up to now() + ms: sleeps while reading the bus, or replays the recording.
    virtual void advance(Ms ms) = 0;
    // Sets an input with the board's control command; empty when done, else why not.
    virtual std::string input(const std::string& command) = 0;
    // Whether inputs can be set at all (a recording: no).
    virtual bool canSetInputs() const = 0;
    // The board's state now; nothing, with why, when the board cannot tell.
    virtual std::optional<State> state(std::string& error) = 0;
    // The run's bus rows so far, oldest first.
    virtual const std::vector<BusRow>& rows() = 0;
    virtual bool rowsComplete() const = 0;
    virtual const std::string& output() = 0;
    virtual std::optional<int> exitCode() = 0;
    // Nothing more will happen (the recording ended).
    virtual bool over() { return false; }
    // Why this session cannot judge the condition (a recording holds no output); empty when it can.
    virtual std::string cannotJudge(const Condition&) const { return {}; }
};

enum class Outcome { Passed, Failed, Skipped };

struct CheckResult {
    std::size_t step = 0;  // 1-based
    int line = 0;
    std::string name;
    std::string condition;  // the condition's key as written
    Outcome outcome = Outcome::Failed;
    std::string expected, seen;
    Ms time = 0;
    std::vector<std::string> around;  // bus rows at the time, in words
    std::string note;
};

struct RunResult {
    std::string scenario, file;
    std::vector<CheckResult> checks;
    bool timedOut = false;
    std::string error;  // the run could not go on (the board went away); empty when none
    Ms duration = 0;
    bool passed() const;
    std::size_t failures() const;
};

inline constexpr Ms kPollMs = 10;
inline constexpr std::size_t kRowsAround = 8;

// progress: called before each step with its number, for a progress line; may be empty.
RunResult Play(const Scenario& scenario, Session& session,
               const std::function<void(std::size_t, const Step&)>& progress = {});

}  // namespace checker
