#pragma once
// Opens the port backend a program was started with, and the trace around it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "boardlink/ports/directport.h"
#include "boardlink/ports/options.h"
#include "boardlink/ports/portio.h"

namespace boardlink {

class TracePort;
class TraceFile;
class VirtualPort;

// What --io direct reaches of the machine: Linux itself, or in tests fakes and a /proc of their own.
struct RealMachine {
    std::unique_ptr<SystemPorts> system;    // nothing: Linux's
    std::unique_ptr<ParportKernel> kernel;  // nothing: Linux's
    std::string procDir = kParportProcDir;
    std::string deviceDir = kParportDeviceDir;
};

class OpenedBackend {
public:
    ~OpenedBackend();
    // The seam the bus is to use: the backend, or the tracer around it.
    PortIo& port();
    // Whether accesses to the printer port at this program address (0x378, 0x278) go anywhere:
    // false for a port that direct I/O left closed.
    bool portOpen(std::uint16_t base) const;
    // Whether a read of the control register there sees the lines: not through the kernel's
    // parallel-port device, which answers with the last byte written (parportdevice.h).
    bool controlLinesReadable(std::uint16_t base) const;
    // Sends the writes the virtual board's connection still holds (others send at once).
    void flush();
    // Why no virtual board answers at the base, with what to do; empty when one does and for the
    // other backends.
    std::string boardAbsence(std::uint16_t base) const;

private:
    friend std::unique_ptr<OpenedBackend> OpenBackend(const DemoOptions&, std::string&, RealMachine);
    RealMachine machine_;
    std::unique_ptr<PortIo> backend_;
    DirectPort* direct_ = nullptr;    // the backend, when it is direct I/O
    VirtualPort* virtual_ = nullptr;  // the backend, when it is the virtual board
    std::unique_ptr<TraceFile> traceFile_;
    std::unique_ptr<TracePort> tracer_;
    std::unique_ptr<PortIo> waveform_;  // the VCD tracer, for a trace file named *.vcd
};

// On failure gives nothing and sets error to one line naming the cause and the fix.
std::unique_ptr<OpenedBackend> OpenBackend(const DemoOptions& options, std::string& error,
                                           RealMachine machine = {});

// Program start shared by the demos and the tools: parses the command line, lets the program
// check its own arguments (an error line, or empty), prints help, version or an error line,
// says with --verbose where the backend's settings came from, and opens the backend; the caller
// installs it as the bus's seam. openDisplay (an error line, or empty) runs before the backend
// opens, so that without a display no board is started, except for direct I/O: the real ports
// are opened and every privilege dropped first, so that nothing of the display's (its plugins)
// ever runs privileged. Gives the exit code to end with, or nothing when the program is to run.
using ArgumentCheck = std::function<QString(const ParseOutcome&)>;
std::optional<int> PrepareRun(int argc, char** argv, const CommandLineSyntax& syntax, ParseOutcome& parsed,
                              std::unique_ptr<OpenedBackend>& backend, const ArgumentCheck& check = {},
                              const ArgumentCheck& openDisplay = {});

}  // namespace boardlink
