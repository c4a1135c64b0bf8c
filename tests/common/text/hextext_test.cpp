#include "common/text/hextext.h"

#include <gtest/gtest.h>

namespace {

using common::text::HexText;

TEST(HexText, PadsToTheDigitsAndWidensForALargerValue) {
    struct Case {
        unsigned value;
        int digits;
        const char* text;
    } cases[] = {
        {0x0d, 2, "0x0d"},      // padded to two digits, lower case
        {0x378, 3, "0x378"},    // a port base, exactly three digits
        {0x80, 3, "0x080"},     // padded to three
        {0, 2, "0x00"},         // zero has its digits too
        {0, 1, "0x0"},          // and at least one
        {0x1ff, 2, "0x1ff"},    // wider than the digits: every digit shown, nothing cut
        {0xfffd, 1, "0xfffd"},  // the largest port base, unpadded
        {0xffffffffu, 8, "0xffffffff"},
    };
    for (const Case& c : cases) EXPECT_EQ(HexText(c.value, c.digits), c.text) << c.value << ", " << c.digits;
}

}  // namespace
