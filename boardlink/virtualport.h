#pragma once
// The virtual board as the programs' port backend. The PC's printer-port registers live here, as
// on a real PC; only pin levels cross to the board process, stamped with this process's monotonic
// clock. Writes are sent without waiting, gathered in a buffer that goes out before any sleep of
// 1 ms or more, with a read of status or control (one round trip), when it fills, and when the
// thread's event loop is about to wait; a read of data answers from the local latch.
//
// With no board at an address, or after it went away, the port behaves as one with nothing
// attached: writes are lost and the status lines float high. One line on stderr says so, and the
// connection is tried again now and then at the next access, never holding a bus cycle for long.

#include <QMetaObject>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "portio.h"

namespace boardlink {

class VirtualPort : public PortIo {
public:
    struct Settings {
        std::string directory;  // where the boards listen; empty: no board is ever reached
        std::string program;    // the name the hello carries
        std::chrono::milliseconds retryInterval{1000};  // between two attempts to reach a board
        std::chrono::milliseconds replyTimeout{500};    // a board that takes longer is taken as gone
    };

    explicit VirtualPort(Settings settings);
    ~VirtualPort() override;

    void out(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in(std::uint16_t port) override;
    void sleep(std::uint32_t ms) override;

    // One attempt to reach the board at the base (0x378 or 0x278) now; whether it is connected.
    bool connect(std::uint16_t base);
    bool connected(std::uint16_t base) const;
    // Sends every write still in the buffer.
    void flush();

private:
    void hookIdle();

    struct Printer;
    Printer* printerAt(std::uint16_t base) const;

    Settings settings_;
    std::array<std::unique_ptr<Printer>, 2> printers_;  // LPT1, LPT2
    QMetaObject::Connection idleHook_;                  // flushes when the event loop goes idle
};

// The backend as a program opens it: reaches the board on LPT1 and, when there is none and
// autostart is allowed, starts one and waits a few seconds for it to listen.
std::unique_ptr<VirtualPort> OpenVirtualBoard(const std::string& program);

// Whether a program may start the board itself: not when VANTIX_BOARD_AUTOSTART is "0".
bool BoardAutostartAllowed();
// Starts vantix-board from the directory of this program's executable, detached in its own
// session. Empty on success, otherwise why not.
std::string StartBoardBesideProgram();

}  // namespace boardlink
