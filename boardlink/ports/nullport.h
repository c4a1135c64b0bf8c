#pragma once
// Nothing attached to the printer port. The PC's registers are still there: data and control read
// back what was last written, and the status lines float high (the register reads 0x7F because
// Busy is inverted). Ports that are not a printer port's registers read 0xFF, as an empty bus does.

#include <array>

#include "boardlink/ports/portio.h"

namespace boardlink {

class NullPort : public PortIo {
public:
    void out(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in(std::uint16_t port) override;
    void sleep(std::uint32_t ms) override;

private:
    struct Registers {
        std::uint8_t data = 0x00;
        std::uint8_t control = 0x00;
    };
    Registers* registersAt(std::uint16_t base);

    std::array<Registers, 2> lpt_{};  // LPT1 (0x378) and LPT2 (0x278)
};

}  // namespace boardlink
