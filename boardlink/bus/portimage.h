#pragma once
// A PPI port as one routine drives it: the image starts at 0x00, not at what an earlier routine
// left, and every change of a line writes the whole image to the port.

#include <cstdint>

#include "boardlink/bus/bus.h"

namespace boardlink {

class PortImage {
public:
    explicit PortImage(unsigned reg) : reg_(reg) {}
    void set(std::uint8_t lines) { write(static_cast<std::uint8_t>(image_ | lines)); }
    void clear(std::uint8_t lines) { write(static_cast<std::uint8_t>(image_ & ~lines)); }
    // High, then low again.
    void pulse(std::uint8_t lines) {
        set(lines);
        clear(lines);
    }

private:
    void write(std::uint8_t image) {
        image_ = image;
        WritePort(image_, reg_);
    }

    unsigned reg_;
    std::uint8_t image_ = 0x00;
};

}  // namespace boardlink
