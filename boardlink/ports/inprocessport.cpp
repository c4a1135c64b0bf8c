/*
 * Serves port accesses from two in-process PrinterPorts on a virtual clock, which each access
 * advances by accessTime_ before the port sees the stamp.
 */
#include "boardlink/ports/inprocessport.h"

#include "common/wire/addresses.h"

namespace boardlink {

PrinterPort* InProcessPort::portAt(std::uint16_t base) {
    if (base == Lpt1Address) return &lpt_[0];
    if (base == Lpt2Address) return &lpt_[1];
    return nullptr;
}

void InProcessPort::attach(std::uint16_t base, board::CableEnd* board) {
    if (PrinterPort* p = portAt(base)) p->attach(board);
}

void InProcessPort::out(std::uint16_t port, std::uint8_t value) {
    now_ += accessTime_;
    // 0x37A masks to base 0x378 and register 2; other bases are ignored.
    if (PrinterPort* p = portAt(port & ~0x3u)) p->write(port & 0x3, value, now_);
}

std::uint8_t InProcessPort::in(std::uint16_t port) {
    now_ += accessTime_;
    PrinterPort* p = portAt(port & ~0x3u);
    return p ? p->read(port & 0x3, now_) : 0xFF;
}

}  // namespace boardlink
