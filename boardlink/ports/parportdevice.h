#pragma once
// A printer port through the kernel's parallel-port device, /dev/parportN (ppdev).
//
// The port is claimed exclusively for the whole run: no printer driver or other program can
// use it meanwhile, and a port that another one holds is refused at once rather than waited
// for. The registers are then reached with one ioctl each: PPWDATA / PPRDATA (data), PPRSTATUS
// (status), PPWCONTROL / PPRCONTROL (control). No privilege is needed: the device belongs to the
// group lp.
//
// The PC driver (parport_pc) answers PPRCONTROL from its copy of the last control byte written,
// not from the lines: the low nibble the board drives onto the control lines during a read cycle
// cannot be seen through the device. The demo programs read only port C's high nibble (status
// lines); vantix-bus and the library say so where a low nibble matters.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "boardlink/ports/portroutes.h"

namespace boardlink {

// The calls the device needs of the kernel; the real one is Linux, tests use a fake that writes
// every call down.
class ParportKernel {
public:
    virtual ~ParportKernel() = default;
    // open(2) read-write: a descriptor, or the negative errno value.
    virtual int open(const std::string& path) = 0;
    // ioctl(2): 0 or an errno value.
    virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual void close(int fd) = 0;
    // For the error lines: the group that owns a file ("" when it cannot be told), and the name
    // of the user the process runs as.
    virtual std::string fileGroup(const std::string& path) = 0;
    virtual std::string userName() = 0;
};

std::unique_ptr<ParportKernel> MakeLinuxParportKernel();

// The drivers and programs registered on parport<index>, as the kernel lists them under
// <procDir>/parport<index>/devices ("lp", "ppdev0").
std::vector<std::string> ParportHolders(const std::string& procDir, int index);

class ParportDevice {
public:
    enum Register : unsigned { Data = 0, Status = 1, Control = 2 };

    ParportDevice(ParportKernel& kernel, PortRoute route, std::string procDir);
    ~ParportDevice();
    ParportDevice(const ParportDevice&) = delete;
    ParportDevice& operator=(const ParportDevice&) = delete;

    // Opens the device and claims the port exclusively; on failure, one line naming the device,
    // the cause and the fix, and nothing stays open.
    std::string open();
    // Releases the port and closes the device (the destructor does it too).
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // The register's offset from the port's base. Writes to the status register go nowhere, as
    // on the port itself.
    void write(unsigned reg, std::uint8_t value);
    std::uint8_t read(unsigned reg);

private:
    int call(unsigned long request, void* argument);
    std::string failure(int error, const char* step) const;

    ParportKernel& kernel_;
    PortRoute route_;
    std::string procDir_;
    int fd_ = -1;
    bool claimed_ = false;
};

}  // namespace boardlink
