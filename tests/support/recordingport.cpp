/*
 * Implements the recording fake port. out and in append trace lines, and data and control writes
 * are latched per printer-port slot so they read back. Status reads answer the status field unless
 * onRead scripts another value. BusFixture installs this port as the bus's backend with a fixed
 * bus state, and on destruction removes it and clears the program mode word.
 */
#include "tests/support/recordingport.h"

namespace testsupport {

namespace {
int Slot(std::uint16_t port) {
    // Slot 1 is LPT2's base and any other base falls into slot 0; the low two bits, masked off
    // here, select the register.
    return (port & ~0x3u) == boardlink::Lpt2Address ? 1 : 0;
}
}  // namespace

void RecordingPort::out(std::uint16_t port, std::uint8_t value) {
    lines.push_back(boardlink::FormatOut(port, value));
    if ((port & 0x3) == 0) data_[Slot(port)] = value;
    if ((port & 0x3) == 2) control_[Slot(port)] = value;
}

std::uint8_t RecordingPort::in(std::uint16_t port) {
    std::uint8_t value = 0xFF;
    switch (port & 0x3) {
        case 0:
            value = data_[Slot(port)];
            break;
        case 1:
            value = status;
            break;
        case 2:
            value = control_[Slot(port)];
            break;
    }
    // Data reads are never scripted, and a hook answering nullopt leaves the latched or status
    // value as it was.
    if ((port & 0x3) != 0 && onRead) {
        if (auto scripted = onRead(port)) value = *scripted;
    }
    lines.push_back(boardlink::FormatIn(port, value));
    return value;
}

std::vector<std::string> RecordingPort::take() {
    std::vector<std::string> taken;
    taken.swap(lines);
    return taken;
}

std::size_t RecordingPort::writeCount() const {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.rfind("out ", 0) == 0;
    return n;
}

BusFixture::BusFixture() {
    boardlink::SetPortIo(&port);
    boardlink::PortAddress = boardlink::Lpt1Address;
    boardlink::DelayTime = 10;
    boardlink::BuildLevelTable();
    boardlink::SetProgramModeWord(std::nullopt);
}

BusFixture::~BusFixture() {
    boardlink::SetPortIo(nullptr);
    boardlink::SetProgramModeWord(std::nullopt);
}

}  // namespace testsupport
