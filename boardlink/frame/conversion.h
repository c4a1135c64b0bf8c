#pragma once
// The plain decimal conversion every numeric field goes through: leading blanks, then one or
// more decimal digits reaching the end of the text. Anything else does not convert.

#include <cstdint>
#include <optional>
#include <string_view>

namespace boardlink {

std::optional<std::int32_t> ParseDecimal(std::string_view text);

}  // namespace boardlink
