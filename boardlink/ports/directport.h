#pragma once
// Direct port I/O on a real printer port, with least privilege: exactly the three registers of
// each port base in use are granted, then every capability is given up (and a program started
// through sudo becomes the invoking user again) before any window opens.
//
// The programs address LPT1 as 0x378 and LPT2 as 0x278; a card at another base (0xD010, ...)
// is reached by mapping those addresses onto the real base.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "boardlink/ports/portio.h"

namespace boardlink {

// What the backend asks of the kernel; the real one is Linux on x86, tests use a fake.
class SystemPorts {
public:
    virtual ~SystemPorts() = default;
    // False where the machine has no I/O port instructions.
    virtual bool portInstructions() const = 0;
    // ioperm on first..first+count-1; 0 or an errno value.
    virtual int grant(std::uint16_t first, unsigned count) = 0;
    // Back to the user who ran sudo, when that is how the program was started; 0 or an errno value.
    virtual int dropToInvokingUser() = 0;
    // Empties the permitted, effective, inheritable and ambient sets; 0 or an errno value.
    virtual int dropCapabilities() = 0;
    virtual void out(std::uint16_t port, std::uint8_t value) = 0;
    virtual std::uint8_t in(std::uint16_t port) = 0;
};

std::unique_ptr<SystemPorts> MakeLinuxSystemPorts();

// "0x378", "0xD010": the I/O address of a printer port, in hex with 0x (its three registers must
// fit below 0x10000). Without 0x a number could be hex or the decimal the kernel lists, so it is
// refused rather than guessed.
std::optional<std::uint16_t> ParseHexBase(const std::string& text);
// The base of parport<index> from <procDir>/parport<index>/base-addr (decimal numbers, the base
// first).
std::optional<std::uint16_t> ReadParportBase(const std::string& procDir, int index);

inline constexpr const char* kParportProcDir = "/proc/sys/dev/parport";

struct PortBases {
    std::uint16_t lpt1;
    std::optional<std::uint16_t> lpt2;  // none: LPT2 is not granted, its accesses are refused
};

// Resolves the --lpt1-base / --lpt2-base values ("auto" or a hex address with 0x; an empty
// --lpt2-base means not given: 0x278, or closed when LPT1 is there); on failure, a line naming
// the cause and the fix.
struct BaseResolution {
    std::optional<PortBases> bases;
    std::string error;
};
BaseResolution ResolvePortBases(const std::string& lpt1, const std::string& lpt2, const std::string& procDir);

class DirectPort : public PortIo {
public:
    DirectPort(SystemPorts& system, PortBases bases);
    // Grants the registers and drops privileges; on failure, a line naming the cause and the fix.
    std::string open();
    // "0x378 -> 0xd010, 0x278 -> 0x278", for the trace.
    std::string describeMapping() const;
    // The real register behind a program address, or none when the access is refused.
    std::optional<std::uint16_t> map(std::uint16_t port) const;
    // Accesses that were refused, because they fell outside the granted registers.
    unsigned refused() const { return refused_; }

    void out(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in(std::uint16_t port) override;
    void sleep(std::uint32_t ms) override;

private:
    void refuse(std::uint16_t port);

    SystemPorts& system_;
    PortBases bases_;
    bool open_ = false;
    unsigned refused_ = 0;
};

}  // namespace boardlink
