/*
 * Table-driven checks of the demo program's command-line parser. Each argument list is parsed, and
 * the outcome's kind (run, help, version or error) is compared with the case's expected kind.
 */
#include "options.h"

#include <gtest/gtest.h>

namespace {

using Kind = boardlink::ParseOutcome::Kind;

boardlink::ParseOutcome Parse(QStringList args) {
    // The program's own name goes first, as in argv, so each case lists only the arguments after
    // it.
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
            // Every refused command line must carry text to show the user.
            EXPECT_FALSE(outcome.text.isEmpty());
        }
    }
}

TEST(DemoCommandLine, Values) {
    const auto outcome = Parse({"--trace", "run.log"});
    // With no --io given, the backend is "virtual".
    EXPECT_EQ(outcome.options.io, "virtual");
    EXPECT_EQ(outcome.options.traceFile, "run.log");
}

}  // namespace
