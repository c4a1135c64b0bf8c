/*
 * Keeps the data and control latches of both printer ports in memory and answers reads from them
 * without hardware; sleeps still really pass.
 */
#include "boardlink/ports/nullport.h"

#include "boardlink/ports/printerport.h"
#include "common/platform/platform.h"
#include "common/wire/addresses.h"

namespace boardlink {

namespace {
constexpr std::uint8_t kFloatingStatus = 0x7F;
constexpr std::uint8_t kEmptyBus = 0xFF;
}  // namespace

NullPort::Registers* NullPort::registersAt(std::uint16_t base) {
    if (base == Lpt1Address) return &lpt_[0];
    if (base == Lpt2Address) return &lpt_[1];
    return nullptr;
}

// Addresses outside both ports, and writes to any offset other than data and control (status
// included), change nothing.
void NullPort::out(std::uint16_t port, std::uint8_t value) {
    Registers* regs = registersAt(port & ~0x3u);
    if (!regs) return;
    if ((port & 0x3) == kDataOffset) regs->data = value;
    if ((port & 0x3) == kControlOffset) regs->control = value;
}

std::uint8_t NullPort::in(std::uint16_t port) {
    Registers* regs = registersAt(port & ~0x3u);
    if (!regs) return kEmptyBus;
    // The low two bits pick the register; an offset none of the three registers uses reads as the
    // empty bus.
    switch (port & 0x3) {
        case kDataOffset:
            return regs->data;
        case kStatusOffset:
            return kFloatingStatus;
        case kControlOffset:
            return regs->control;
        default:
            return kEmptyBus;
    }
}

void NullPort::sleep(std::uint32_t ms) {
    PlatformSleep(ms);
}

}  // namespace boardlink
