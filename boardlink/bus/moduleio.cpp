#include "boardlink/bus/moduleio.h"

#include "boardlink/bus/bus.h"
#include "boardlink/bus/inputread.h"
#include "boardlink/bus/portimage.h"

namespace boardlink::modules {

namespace {

constexpr std::uint8_t kLcdRs = 0x01;
constexpr std::uint8_t kLcdE = 0x04;
constexpr std::uint8_t kLcdClearDisplay = 0x01;
constexpr std::uint8_t kLcdReturnHome = 0x02;  // bit 0 is ignored
constexpr std::uint8_t kLcdSetAddress = 0x80;

// Puts the nibble (bits 4-7 of value) on D4-D7 and pulses E; the controller takes it as E falls.
// Then sleeps whatever the bus's own pacing leaves short of the controller's time.
void LcdWriteNibble(std::uint8_t value, std::uint8_t rs, std::uint32_t executionUs) {
    const auto lines = static_cast<std::uint8_t>((value & 0xF0) | rs);
    boardlink::WritePort(lines, boardlink::PortA);
    boardlink::WritePort(lines | kLcdE, boardlink::PortA);
    boardlink::WritePort(lines, boardlink::PortA);
    if (const std::uint32_t extra = LcdExtraWaitMs(executionUs, boardlink::DelayTime))
        boardlink::CurrentPortIo().sleep(extra);
}

// In the 4-bit interface the controller is not busy between the two nibbles of a byte.
void LcdWriteByte(std::uint8_t byte, std::uint8_t rs, std::uint32_t executionUs) {
    LcdWriteNibble(byte, rs, 0);
    LcdWriteNibble(static_cast<std::uint8_t>(byte << 4), rs, executionUs);
}

}  // namespace

std::uint32_t LcdExecutionTimeUs(std::uint8_t byte, bool isCharacter) {
    if (!isCharacter && (byte == kLcdClearDisplay || (byte & 0xFE) == kLcdReturnHome))
        return kLcdClearOrHomeUs;
    return kLcdInstructionUs;
}

std::uint32_t LcdExtraWaitMs(std::uint32_t executionUs, std::uint8_t delayMs) {
    const std::uint32_t busUs = 6u * delayMs * 1000u;
    if (executionUs <= busUs) return 0;
    return (executionUs - busUs + 999u) / 1000u;
}

void LcdWriteCommand(std::uint8_t command) {
    LcdWriteByte(command, 0, LcdExecutionTimeUs(command, false));
}

void LcdWriteData(std::uint8_t character) {
    LcdWriteByte(character, kLcdRs, LcdExecutionTimeUs(character, true));
}

void LcdSetAddress(std::uint8_t address) {
    LcdWriteCommand(static_cast<std::uint8_t>(address | kLcdSetAddress));
}

void LcdInitialize() {
    // The controller may be in its 8-bit interface, where every E pulse is a whole function-set
    // instruction (D0-D3 unwired, read as 0): the nibbles 3, 3, 3, 2 each take their own time,
    // the last one switching to the 4-bit interface.
    LcdWriteNibble(0x30, 0, kLcdFirstResetNibbleUs);
    LcdWriteNibble(0x30, 0, kLcdSecondResetNibbleUs);
    LcdWriteNibble(0x30, 0, kLcdInstructionUs);
    LcdWriteNibble(0x20, 0, kLcdInstructionUs);
    LcdWriteCommand(0x28);  // 4-bit interface, two lines, 5 x 8 dots
    LcdWriteCommand(0x08);  // display off
    LcdWriteCommand(kLcdClearDisplay);
    LcdWriteCommand(kLcdReturnHome);
    LcdWriteCommand(0x0F);  // display on, cursor on and blinking
}

std::uint8_t AdcConvert(unsigned channel) {
    // Every conversion drives port C from 0, not from what the previous one left.
    boardlink::PortImage port(boardlink::PortC);
    // Select: start bit, single-ended, then the channel number as ODD/SIGN, each on a rising edge.
    port.clear(kAdcChipSelect);
    port.set(kAdcDataIn);
    port.set(kAdcClock);
    port.clear(kAdcClock);
    port.set(kAdcDataIn);
    port.set(kAdcClock);
    port.clear(kAdcClock);
    if (channel == 1)
        port.set(kAdcDataIn);
    else
        port.clear(kAdcDataIn);
    port.set(kAdcClock);
    // The falling edge after ODD/SIGN takes the sample and puts the null bit on DO.
    port.clear(kAdcClock);

    // Each following falling edge puts the next bit on DO, D7 first, so the samples after
    // pulses 1 to 8 are the byte. Pulse 9 brings D1 again (the converter then repeats the
    // byte least significant first); it is clocked and read all the same, and left out.
    std::uint8_t result = 0;
    for (int pulse = 1; pulse <= 9; ++pulse) {
        port.set(kAdcClock);
        port.clear(kAdcClock);
        const bool high = boardlink::ReadInput(boardlink::PortC) & kAdcDataOut;
        if (pulse <= 8) result = static_cast<std::uint8_t>((result << 1) | (high ? 1 : 0));
    }

    port.set(kAdcChipSelect);
    return result;
}

std::uint8_t KeypadScan() {
    std::uint8_t count = 0;
    for (std::uint8_t drive : KeypadColumnDrive) {
        boardlink::WritePort(drive, boardlink::PortC);
        const unsigned rows = boardlink::ReadInput(boardlink::PortC) >> 4;
        for (unsigned r = 0; r < 4; ++r) {
            if (!(rows & (1u << r))) return count;
            ++count;
        }
    }
    return count;
}

void RunStepSequence(std::span<const std::uint8_t> table, std::uint32_t pauseMs) {
    for (const std::uint8_t step : table) {
        boardlink::WritePort(step, boardlink::PortA);
        boardlink::CurrentPortIo().sleep(pauseMs);
    }
}

void SegmentScan(const std::array<std::uint8_t, 4>& codes) {
    for (unsigned k = 0; k < codes.size(); ++k) {
        boardlink::WritePort(k, boardlink::PortB);
        boardlink::WritePort(codes[k], boardlink::PortA);
        boardlink::WritePort(0x00, boardlink::PortA);
    }
}

}  // namespace boardlink::modules
