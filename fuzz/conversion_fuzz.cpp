// The plain decimal conversion against a model of what it accepts: blanks, then digits to the end,
// within the 32-bit range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "boardlink/frame/conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = boardlink::ParseDecimal(text);

    const std::size_t first = text.find_first_not_of(' ');
    const bool digits = first != std::string_view::npos &&
                        text.find_first_not_of("0123456789", first) == std::string_view::npos;
    if (!digits) {
        if (value) std::abort();  // converted a text that is not a number
        return 0;
    }
    // Digits only: the value is theirs as long as it fits.
    const std::string_view number = text.substr(first);
    const std::size_t nonZero = number.find_first_not_of('0');
    const std::string_view significant =
        nonZero == std::string_view::npos ? std::string_view("0") : number.substr(nonZero);
    const bool fits = significant.size() < 10 || (significant.size() == 10 && significant <= "2147483647");
    if (fits != value.has_value()) std::abort();
    if (value && std::to_string(*value) != significant) std::abort();
    return 0;
}
