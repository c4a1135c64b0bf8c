/*
 * Checks the demo command line as seen from boardlink/ports. For each argument list it checks the
 * outcome's kind, and it checks the default and switched values of the trace, exact-timing and
 * verbose options. It also checks what the help text says about exact timing, and that PrepareRun
 * puts the exact-timing choice into effect for the whole process. The last test clears the
 * installed port I/O after each pass, so the next pass and later tests do not inherit it.
 */
#include "boardlink/ports/options.h"

#include <gtest/gtest.h>

#include <memory>

#include "boardlink/bus/bus.h"
#include "boardlink/ports/backends.h"
#include "common/platform/platform.h"

namespace {

using Kind = boardlink::ParseOutcome::Kind;

boardlink::ParseOutcome Parse(QStringList args) {
    args.prepend(QStringLiteral("led-demo"));
    return boardlink::ParseDemoCommandLine(args);
}

TEST(DemoCommandLine, Table) {
    const struct {
        QStringList args;
        Kind kind;
    } cases[] = {
        {{}, Kind::Run},
        {{"--io", "none"}, Kind::Run},
        {{"--io=none", "--trace", "t.log"}, Kind::Run},
        {{"--help"}, Kind::Help},
        {{"--version"}, Kind::Version},
        {{"--io", "parallel"}, Kind::Error},
        {{"--bogus"}, Kind::Error},
        {{"--trace"}, Kind::Error},
        {{"--trace="}, Kind::Error},
        {{"extra"}, Kind::Error},
    };
    for (const auto& c : cases) {
        const auto outcome = Parse(c.args);
        EXPECT_EQ(outcome.kind, c.kind) << c.args.join(' ').toStdString();
        if (outcome.kind == Kind::Error) {
            EXPECT_FALSE(outcome.text.isEmpty());
        }
    }
}

TEST(DemoCommandLine, Values) {
    const auto outcome = Parse({"--trace", "run.log"});
    EXPECT_EQ(outcome.options.io, "virtual");
    EXPECT_EQ(outcome.options.traceFile, "run.log");
    // Both flags default to off, and each one turns on from its own switch alone.
    EXPECT_FALSE(outcome.options.exactTiming);
    EXPECT_TRUE(Parse({"--exact-timing"}).options.exactTiming);
    EXPECT_FALSE(outcome.options.verbose);
    EXPECT_TRUE(Parse({"--verbose"}).options.verbose);
}

// Whoever reads the help learns that the clock-watching pauses and real-time priority exclude
// each other, and how to see which priority a run got.
TEST(DemoCommandLine, HelpSaysExactTimingIsNeverRealtime) {
    // simplified() collapses the help's line breaks and indentation into single spaces, so a
    // sentence wrapped across lines still matches as one phrase.
    const QString help = Parse({"--help"}).text.simplified();
    const qsizetype exact = help.indexOf(QStringLiteral("--exact-timing"));
    const qsizetype verbose = help.indexOf(QStringLiteral("--verbose"));
    ASSERT_GE(exact, 0);
    // The exact-timing entry is taken as the text from --exact-timing up to --verbose, so
    // --verbose must come after it in the help.
    ASSERT_GT(verbose, exact);
    EXPECT_TRUE(
        help.mid(exact, verbose - exact).contains(QStringLiteral("Never combined with real-time priority")))
        << help.toStdString();
    EXPECT_TRUE(help.mid(verbose).contains(QStringLiteral("priority"))) << help.toStdString();
}

// The start of a run puts the sleep style in force for the whole process, both ways.
TEST(DemoCommandLine, ExactTimingTakesEffectAtStart) {
    for (const bool exact : {true, false}) {
        char program[] = "led-demo";
        char io[] = "--io=none";
        char flag[] = "--exact-timing";
        char* argv[] = {program, io, flag};
        boardlink::ParseOutcome parsed;
        std::unique_ptr<boardlink::OpenedBackend> backend;
        // One argv array serves both passes. With exact, argc is 3 and --exact-timing is included;
        // without it, argc is 2, which cuts the flag off. An empty result is expected either way.
        EXPECT_FALSE(boardlink::PrepareRun(exact ? 3 : 2, argv, {}, parsed, backend).has_value());
        EXPECT_EQ(boardlink::ExactTiming(), exact);
        // PrepareRun may have installed a port backend; clearing it keeps the next pass from using
        // it.
        boardlink::SetPortIo(nullptr);
    }
}

}  // namespace
