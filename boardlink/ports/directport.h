#pragma once
// The real printer ports, for --io direct, with least privilege.
//
// Each of LPT1 (the programs' 0x378) and LPT2 (0x278) goes where its route says
// (portroutes.h): to a parallel-port device the kernel drives, claimed for the run (no
// privilege needed), or, as the fallback for a port the kernel does not drive, to raw port I/O
// at a printer port's base (root only: exactly its three registers are granted). Either way the
// process then gives up every privilege (started through sudo, it becomes the invoking user
// again) before any window opens.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "boardlink/ports/parportdevice.h"
#include "boardlink/ports/portio.h"
#include "boardlink/ports/portroutes.h"

namespace boardlink {

// What raw port I/O and the privilege drop ask of the kernel; the real one is Linux on x86,
// tests use a fake.
class SystemPorts {
public:
    virtual ~SystemPorts() = default;
    // False where the machine has no I/O port instructions.
    virtual bool portInstructions() const = 0;
    // Whether the process runs as root (raw port I/O is for root alone).
    virtual bool root() const = 0;
    // ioperm on first..first+count-1; 0 or an errno value.
    virtual int grant(std::uint16_t first, unsigned count) = 0;
    // While the process still may: lets it ask for real-time priority by itself later, once its
    // window is up, when it holds no privilege any more.
    virtual void keepRealtimeAllowance() = 0;
    // Back to the user who ran sudo, when that is how the program was started; 0 or an errno value.
    virtual int dropToInvokingUser() = 0;
    // Empties the permitted, effective, inheritable and ambient sets; 0 or an errno value.
    virtual int dropCapabilities() = 0;
    virtual void out(std::uint16_t port, std::uint8_t value) = 0;
    virtual std::uint8_t in(std::uint16_t port) = 0;
};

std::unique_ptr<SystemPorts> MakeLinuxSystemPorts();

class DirectPort : public PortIo {
public:
    DirectPort(SystemPorts& system, ParportKernel& kernel, PortRoutes routes,
               std::string procDir = kParportProcDir);
    // Opens every port of the routes, then drops privileges; on failure, a line naming the cause
    // and the fix, and nothing stays open.
    std::string open();
    // "0x378 -> /dev/parport0 (0x378), 0x278 -> none", for the trace.
    std::string describeMapping() const;
    // Whether accesses to the program's port at this base (0x378, 0x278) go anywhere.
    bool portOpen(std::uint16_t programBase) const;
    // Whether reads of the control register see the lines (raw I/O) or only what was written
    // (the device; see parportdevice.h).
    bool controlLinesReadable(std::uint16_t programBase) const;
    // Accesses that were refused, because they fell outside the open ports' registers.
    unsigned refused() const { return refused_; }

    void out(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in(std::uint16_t port) override;
    void sleep(std::uint32_t ms) override;

private:
    struct Lpt {
        std::uint16_t programBase;
        PortRoute route;
        std::unique_ptr<ParportDevice> device;
        bool open = false;
    };
    // The port and register behind a program address, or nothing when the access is refused.
    Lpt* find(std::uint16_t port, unsigned& reg);
    void refuse(std::uint16_t port);

    SystemPorts& system_;
    std::array<Lpt, 2> lpts_;
    unsigned refused_ = 0;
};

}  // namespace boardlink
