#pragma once
// A RecordingPort that also sees the bus from the board's side, as the PPI does:
//
//   data bit 3 rising (write strobe)   the register in data bits 0-1 takes data bits 4-7 and the
//                                      control lines (register bits 0, 1, 3 inverted at the pin)
//   data bit 2 low (read strobe)       the register drives its low nibble onto the control lines
//                                      and its high nibble onto status bits 4-7
//
// A test's fake module plugs in through onWrite and onRegisterRead. Besides the raw lines, the
// port keeps a register-level trace ("write C 0xf6", "read C 0xd5", "sleep 1"), in which the two
// sleeps of every write cycle are left out so the program's own pauses stand out.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/recordingport.h"

namespace testsupport {

class PpiPort : public RecordingPort {
public:
    // A register written by a complete write cycle.
    std::function<void(unsigned reg, std::uint8_t value)> onWrite;
    // The byte a register drives while the read strobe is low; 0xFF (nothing driven) without it.
    std::function<std::uint8_t(unsigned reg)> onRegisterRead;

    PpiPort() {
        onRead = [this](std::uint16_t port) -> std::optional<std::uint8_t> {
            if (!driven_) return std::nullopt;
            if ((port & 0x3) == 2) return static_cast<std::uint8_t>((*driven_ & 0x0F) ^ kInvertedControlBits);
            return static_cast<std::uint8_t>((*driven_ & 0xF0) | (status & 0x0F));
        };
    }

    void out(std::uint16_t port, std::uint8_t value) override {
        RecordingPort::out(port, value);
        if ((port & 0x3) == 2) control_ = value;
        if ((port & 0x3) != 0) return;
        const bool strobeFalls = (data_ & kWriteStrobe) && !(value & kWriteStrobe);
        const bool strobeRises = !(data_ & kWriteStrobe) && (value & kWriteStrobe);
        const bool readStarts = (data_ & kReadStrobe) && !(value & kReadStrobe);
        const bool readEnds = !(data_ & kReadStrobe) && (value & kReadStrobe);
        data_ = value;
        const unsigned reg = value & 0x3;
        // Each edge of the write strobe is followed by one sleep of the cycle.
        if (strobeFalls || strobeRises) ++cycleSleeps_;
        if (strobeRises) {
            const auto byte =
                static_cast<std::uint8_t>((value & 0xF0) | ((control_ ^ kInvertedControlBits) & 0x0F));
            registerLines.push_back("write " + Name(reg) + " " + Hex(byte));
            if (onWrite) onWrite(reg, byte);
        }
        if (readStarts) {
            driven_ = onRegisterRead ? onRegisterRead(reg) : std::uint8_t{0xFF};
            registerLines.push_back("read " + Name(reg) + " " + Hex(*driven_));
        }
        if (readEnds) driven_.reset();
    }

    void sleep(std::uint32_t ms) override {
        RecordingPort::sleep(ms);
        if (cycleSleeps_ > 0) {
            --cycleSleeps_;
            return;
        }
        registerLines.push_back(boardlink::FormatSleep(ms));
    }

    // Register-level lines since the last call, and forgets them (the raw lines as well).
    std::vector<std::string> takeRegisterLines() {
        lines.clear();
        std::vector<std::string> taken;
        taken.swap(registerLines);
        return taken;
    }

    std::vector<std::string> registerLines;

private:
    static constexpr std::uint8_t kWriteStrobe = 0x08;
    static constexpr std::uint8_t kReadStrobe = 0x04;
    static constexpr std::uint8_t kInvertedControlBits = 0x0B;

    static std::string Name(unsigned reg) {
        static const char* const names[] = {"A", "B", "C", "control"};
        return names[reg];
    }
    static std::string Hex(std::uint8_t v) {
        static const char digits[] = "0123456789abcdef";
        return std::string("0x") + digits[v >> 4] + digits[v & 0xF];
    }

    std::uint8_t data_ = 0xFF;  // both strobes idle
    std::uint8_t control_ = 0x04;
    std::optional<std::uint8_t> driven_;
    int cycleSleeps_ = 0;
};

// The bus as BusFixture leaves it, with a PpiPort as its backend.
class PpiFixture : public BusFixture {
public:
    PpiFixture() { boardlink::SetPortIo(&ppi); }
    PpiPort ppi;
};

}  // namespace testsupport
