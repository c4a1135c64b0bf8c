/*
 * Checks ParseDecimal. Leading spaces and zeros are accepted. Trailing spaces, signs, tabs, hex,
 * other characters, blank or empty text, and values beyond int32 give no value.
 */
#include "boardlink/frame/conversion.h"

#include <gtest/gtest.h>

namespace {

TEST(Conversion, PlainDecimalTable) {
    const struct {
        const char* text;
        std::optional<std::int32_t> value;
    } cases[] = {
        {"10", 10},
        {"01", 1},
        {" 7", 7},
        {"007", 7},
        {"  0", 0},
        {"255", 255},
        {"999", 999},
        {"7 ", std::nullopt},
        {"  ", std::nullopt},
        {"", std::nullopt},
        {"1a", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1 2", std::nullopt},
        {"\t1", std::nullopt},
        {"0x10", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(boardlink::ParseDecimal(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
