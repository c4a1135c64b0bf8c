#include "common/text/format.h"

#include <gtest/gtest.h>

namespace {

using common::text::FixedText;
using common::text::Format;

TEST(Format, PrintsIntoAStringOfAnyLength) {
    EXPECT_EQ(Format("LED%d, %s", 3, "on"), "LED3, on");
    EXPECT_EQ(Format("%s", ""), "");
    // A long text (a warning naming a long path) is whole, not cut at some buffer's end.
    const std::string path(600, 'x');
    EXPECT_EQ(Format("cannot write %s: %s", path.c_str(), "No space"), "cannot write " + path + ": No space");
}

TEST(FixedText, GivesTheDecimalsAsked) {
    EXPECT_EQ(FixedText(2.5, 3), "2.500");
    EXPECT_EQ(FixedText(0.0004, 3), "0.000");
    EXPECT_EQ(FixedText(-1.25, 1), "-1.2");  // printf rounds half to even
    EXPECT_EQ(FixedText(1234.5678, 0), "1235");
}

}  // namespace
