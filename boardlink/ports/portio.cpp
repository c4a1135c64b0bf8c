/*
 * Formats one port write, port read or sleep as a trace line, with the port in three hex digits
 * and the byte in two.
 */
#include "boardlink/ports/portio.h"

#include "common/text/hextext.h"

namespace boardlink {

using common::text::HexText;

std::string FormatOut(std::uint16_t port, std::uint8_t value) {
    return "out " + HexText(port, 3) + " " + HexText(value, 2);
}

std::string FormatIn(std::uint16_t port, std::uint8_t value) {
    return "in " + HexText(port, 3) + " " + HexText(value, 2);
}

std::string FormatSleep(std::uint32_t ms) {
    return "sleep " + std::to_string(ms);
}

}  // namespace boardlink
