#pragma once
// printf into a string, and numbers with a fixed count of decimals: Format("LED%d", 3) is "LED3",
// FixedText(2.5, 3) is "2.500".

#include <cstdio>
#include <string>

namespace common::text {

template <typename... Args>
std::string Format(const char* format, Args... args) {
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

inline std::string FixedText(double value, int decimals) {
    return Format("%.*f", decimals, value);
}

}  // namespace common::text
