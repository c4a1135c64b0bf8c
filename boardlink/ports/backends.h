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

class OpenedBackend {
public:
    ~OpenedBackend();
    // The seam the bus is to use: the backend, or the tracer around it.
    PortIo& port();
    // Whether accesses to the printer port at this program address (0x378, 0x278) go anywhere:
    // false for a port that direct I/O left closed.
    bool portOpen(std::uint16_t base) const;
    // Sends the writes the virtual board's connection still holds (others send at once).
    void flush();

private:
    friend std::unique_ptr<OpenedBackend> OpenBackend(const DemoOptions&, std::string&,
                                                      std::unique_ptr<SystemPorts>);
    std::unique_ptr<SystemPorts> system_;
    std::unique_ptr<PortIo> backend_;
    DirectPort* direct_ = nullptr;    // the backend, when it is direct I/O
    VirtualPort* virtual_ = nullptr;  // the backend, when it is the virtual board
    std::unique_ptr<TraceFile> traceFile_;
    std::unique_ptr<TracePort> tracer_;
    std::unique_ptr<PortIo> waveform_;  // the VCD tracer, for a trace file named *.vcd
};

// On failure gives nothing and sets error to one line naming the cause and the fix. system is
// what direct I/O asks of the kernel; nothing: Linux itself.
std::unique_ptr<OpenedBackend> OpenBackend(const DemoOptions& options, std::string& error,
                                           std::unique_ptr<SystemPorts> system = nullptr);

// Program start shared by the demos and the tools: parses the command line, lets the program
// check its own arguments (an error line, or empty), prints help, version or an error line and
// opens the backend; the caller installs it as the bus's seam. Gives the exit code to end with, or
// nothing when the program is to run.
using ArgumentCheck = std::function<QString(const ParseOutcome&)>;
std::optional<int> PrepareRun(int argc, char** argv, const CommandLineSyntax& syntax, ParseOutcome& parsed,
                              std::unique_ptr<OpenedBackend>& backend, const ArgumentCheck& check = {});

}  // namespace boardlink
