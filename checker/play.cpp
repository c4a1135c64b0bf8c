/*
 * Plays a scenario's steps in order on a Session and gathers a CheckResult for each judged or
 * skipped condition into a RunResult. A span holds the state, bus-row count and time at which the
 * current stretch began. The span goes into each check's Evidence together with the session's
 * rows, output and exit code. Input and wait-for steps start a new span after them, while wait and
 * expect leave it running. A missing state or a refused input ends the run through
 * RunResult::error, and a spent time limit fails every check left.
 */
#include "checker/play.h"

#include <algorithm>

namespace checker {

namespace {

// The rows around a verdict: up to kRowsAround ending a little after its row, or the newest.
std::vector<std::string> Around(const std::vector<BusRow>& rows, std::optional<std::uint64_t> row) {
    // With no verdict row, or one not found among the rows, the window ends at the newest row.
    // With 20 rows and the verdict row at index 10, end is 13 and the rows kept are 5 to 12.
    std::size_t end = rows.size();
    if (row) {
        const auto at =
            std::find_if(rows.begin(), rows.end(), [&](const BusRow& r) { return r.number == *row; });
        if (at != rows.end()) end = std::min(rows.size(), static_cast<std::size_t>(at - rows.begin()) + 3);
    }
    std::vector<std::string> out;
    // Subtracting min(end, kRowsAround) keeps the start from wrapping below zero when there are
    // fewer rows than the window holds.
    for (std::size_t i = end - std::min(end, kRowsAround); i < end; ++i) out.push_back(rows[i].text);
    return out;
}

}  // namespace

bool RunResult::passed() const {
    // Skipped checks count neither way, so a run whose checks were all skipped, with no error or
    // timeout, passes.
    return error.empty() && !timedOut && failures() == 0;
}

std::size_t RunResult::failures() const {
    return static_cast<std::size_t>(std::count_if(
        checks.begin(), checks.end(), [](const CheckResult& c) { return c.outcome == Outcome::Failed; }));
}

RunResult Play(const Scenario& scenario, Session& session,
               const std::function<void(std::size_t, const Step&)>& progress) {
    RunResult result;
    result.scenario = scenario.name;
    result.file = scenario.file;
    std::string error;
    auto first = session.state(error);
    if (!first) {
        result.error = "the board gave no state: " + error;
        return result;
    }
    State spanStart = *first;
    std::size_t spanBegin = session.rows().size();
    Ms spanFrom = session.now();

    // With record false, judge only reports whether all conditions held, so wait-for can poll
    // without adding results. With record true, it appends one CheckResult per condition. It
    // returns true only when at least one condition was judged and every judged one passed.
    const auto judge = [&](std::size_t index, const Step& step, const State& now, bool record,
                           std::vector<CheckResult>& out) {
        bool all = true, judged = false;
        // session.now() - spanFrom is the time elapsed in the span: a span opened at 1200 ms and
        // judged at 1700 ms sees 500.
        const Evidence evidence{now,
                                spanStart,
                                session.rows(),
                                spanBegin,
                                session.now() - spanFrom,
                                session.output(),
                                session.exitCode(),
                                session.rowsComplete()};
        for (const Condition& c : step.conditions) {
            // a condition the session cannot judge is reported as such and holds up no wait-for
            if (std::string why = session.cannotJudge(c); !why.empty()) {
                if (record)
                    out.push_back({index + 1,
                                   c.line,
                                   step.name,
                                   c.key,
                                   Outcome::Skipped,
                                   c.key + ' ' + c.written,
                                   {},
                                   session.now(),
                                   {},
                                   std::move(why)});
                continue;
            }
            const Verdict v = Evaluate(c, evidence);
            all = all && v.passed;
            judged = true;
            if (!record) continue;
            CheckResult r;
            r.step = index + 1;
            r.line = c.line;
            r.name = step.name;
            r.condition = c.key;
            r.outcome = v.passed ? Outcome::Passed : Outcome::Failed;
            r.expected = v.expected;
            r.seen = v.seen;
            r.time = session.now();
            // Only failed checks carry the bus rows around the verdict; passed ones leave around
            // empty.
            if (!v.passed) r.around = Around(session.rows(), v.row);
            out.push_back(std::move(r));
        }
        // nothing judged: a wait-for waits out its timeout (a recording: or to its end), as long as
        // the run it came from may have waited
        return all && judged;
    };
    // The checks of the steps from index on, failed for why.
    const auto failRest = [&](std::size_t index, const std::string& why) {
        // Input and wait steps have no conditions and add nothing; each condition of a later
        // expect or wait-for becomes a failed check.
        for (std::size_t i = index; i < scenario.steps.size(); ++i)
            for (const Condition& c : scenario.steps[i].conditions)
                result.checks.push_back({i + 1,
                                         c.line,
                                         scenario.steps[i].name,
                                         c.key,
                                         Outcome::Failed,
                                         "step " + std::to_string(i + 1) + " played",
                                         why,
                                         session.now(),
                                         {},
                                         {}});
    };

    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
        const Step& step = scenario.steps[i];
        if (progress) progress(i + 1, step);
        // Waits are clipped to the time left, so the run reaches the limit exactly and the next
        // step lands here, failing itself and all after it.
        if (session.now() >= scenario.timeLimit) {
            result.timedOut = true;
            failRest(i, "the time limit of " + FormatMs(scenario.timeLimit) + " ran out first");
            break;
        }
        const Ms left = scenario.timeLimit - session.now();
        bool resetSpan = true;
        switch (step.kind) {
            case StepKind::Input: {
                // resetSpan stays true for a skipped input, so the span restarts after it just as
                // after a played input.
                if (!session.canSetInputs()) {
                    result.checks.push_back(
                        {i + 1,
                         step.line,
                         step.name,
                         "input",
                         Outcome::Skipped,
                         step.name,
                         {},
                         session.now(),
                         {},
                         "a recording sets no inputs: the steps after it see the inputs the "
                         "recorded run had"});
                    break;
                }
                // A press sends the command with down, holds it for kPressHold or the time left,
                // then sends up; a refused down skips the hold and the up.
                std::string why = session.input(step.press ? step.command + " down" : step.command);
                if (why.empty() && step.press) {
                    session.advance(std::min(kPressHold, left));
                    why = session.input(step.command + " up");
                }
                if (!why.empty()) {
                    result.error =
                        "step " + std::to_string(i + 1) + " (" + step.name + "): the board refused: " + why;
                    return result;
                }
                break;
            }
            case StepKind::Wait:
                // what is waited for is what the next check looks at: the span goes on
                session.advance(std::min(step.duration, left));
                resetSpan = false;
                break;
            case StepKind::Expect: {
                auto now = session.state(error);
                if (!now) {
                    result.error = "the board gave no state: " + error;
                    return result;
                }
                judge(i, step, *now, true, result.checks);
                resetSpan = false;
                break;
            }
            case StepKind::WaitFor: {
                // The deadline is clipped to the time limit: a 5 s timeout with 2 s left waits at
                // most 2 s.
                const Ms deadline = session.now() + std::min(step.duration, left);
                while (true) {
                    auto now = session.state(error);
                    if (!now) {
                        result.error = "the board gave no state: " + error;
                        return result;
                    }
                    std::vector<CheckResult> ignored;
                    // This dry pass records nothing, so however many polls run, one result per
                    // condition is kept once the wait ends.
                    const bool done = judge(i, step, *now, false, ignored);
                    // A session that is over cannot change, so waiting on would only see the same
                    // state again.
                    if (done || session.now() >= deadline || session.over()) {
                        const std::size_t from = result.checks.size();
                        judge(i, step, *now, true, result.checks);
                        for (std::size_t k = from; k < result.checks.size(); ++k)
                            if (result.checks[k].outcome == Outcome::Failed)
                                result.checks[k].note = "waited " + FormatMs(step.duration);
                        break;
                    }
                    // Polls every kPollMs, with the last poll shortened so the loop lands exactly
                    // on the deadline.
                    session.advance(std::min(kPollMs, deadline - session.now()));
                }
                break;
            }
        }
        if (resetSpan) {
            auto now = session.state(error);
            if (!now) {
                result.error = "the board gave no state: " + error;
                return result;
            }
            spanStart = *now;
            spanBegin = session.rows().size();
            spanFrom = session.now();
        }
    }
    result.duration = session.now();
    return result;
}

}  // namespace checker
