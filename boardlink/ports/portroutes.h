#pragma once
// Where LPT1 and LPT2 of the programs go on a real PC, for --io direct.
//
// The programs address LPT1 as 0x378 and LPT2 as 0x278. On Linux a printer port is reached
// through the kernel's parallel-port device, /dev/parportN (the ppdev driver; group lp, no
// privilege needed). `auto` takes the port the kernel lists at 0x378 for LPT1 and at 0x278 for
// LPT2; a port on a card at another base is named by its device. A hex base ("0x378") asks for
// raw port I/O instead, the fallback for a port the kernel does not drive: root only, and only at
// a base that is a printer port's, so that no other device of the machine can be reached.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace boardlink {

inline constexpr const char* kParportProcDir = "/proc/sys/dev/parport";
inline constexpr const char* kParportDeviceDir = "/dev";
// A printer port's data, status and control registers.
inline constexpr unsigned kPrinterPortRegisters = 3;
// Where PCs have always put their printer ports (MDA's, LPT1's, LPT2's).
inline constexpr std::uint16_t kLegacyPrinterBases[] = {0x3BC, 0x378, 0x278};

// A parallel port the kernel drives, as /proc/sys/dev/parport lists it.
struct KernelParport {
    int index = 0;           // parport<index>, /dev/parport<index>
    std::uint16_t base = 0;  // its I/O base, 0 when it has none (a USB adapter)
};
std::vector<KernelParport> ListKernelParports(const std::string& procDir);

// "0x378", "0xD010": an I/O base in hex with 0x (its three registers below 0x10000).
std::optional<std::uint16_t> ParseHexBase(const std::string& text);

struct PortRoute {
    enum class Kind { Closed, Device, Raw };
    Kind kind = Kind::Closed;
    std::string device;      // Device: its path
    std::uint16_t base = 0;  // Raw: the base; Device: the base the kernel lists, 0 if none
    int parport = -1;        // Device: the kernel's number of the port, -1 if not known

    // "/dev/parport0 (0x378)", "raw I/O at 0x378", "none".
    std::string describe() const;
};

struct PortRoutes {
    PortRoute lpt1;
    PortRoute lpt2;
};

// Resolves the values for LPT1 and LPT2: "auto", a device path, a hex base, and for LPT2 also
// "none". On failure, one line naming the cause and the fix.
struct RouteResolution {
    std::optional<PortRoutes> routes;
    std::string error;
};
RouteResolution ResolvePortRoutes(const std::string& lpt1, const std::string& lpt2,
                                  const std::string& procDir,
                                  const std::string& deviceDir = kParportDeviceDir);

// What a value for LPT1 or LPT2 names, by its form alone: the settings check it before anything is
// opened, and resolving a route goes by it.
enum class PortValue { Auto, None, Device, Base, Bad };
PortValue ClassifyPortValue(const std::string& value, bool lpt2);

}  // namespace boardlink
