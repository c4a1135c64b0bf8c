#include "boardlink/ports/portio.h"

#include <cstdio>

namespace boardlink {

std::string FormatOut(std::uint16_t port, std::uint8_t value) {
    char line[32];
    std::snprintf(line, sizeof line, "out 0x%03x 0x%02x", port, value);
    return line;
}

std::string FormatIn(std::uint16_t port, std::uint8_t value) {
    char line[32];
    std::snprintf(line, sizeof line, "in 0x%03x 0x%02x", port, value);
    return line;
}

std::string FormatSleep(std::uint32_t ms) {
    return "sleep " + std::to_string(ms);
}

}  // namespace boardlink
