#pragma once
// The virtual board as the programs' port backend. The PC's printer-port registers live here, as
// on a real PC; only pin levels cross to the board process, stamped with this process's monotonic
// clock. Writes are sent without waiting, gathered in a buffer that goes out before any sleep of
// 1 ms or more, with a read of status or control (one round trip), when it fills, and when the
// thread's event loop is about to wait; a read of data answers from the local latch.
//
// With no board at an address, or after it went away, the port behaves as one with nothing
// attached: writes are lost and the status lines float high. One line on stderr says so, and the
// connection is tried again now and then at the next access. No access holds its caller longer
// than one socket call may (0.5 s): a board that does not answer (stopped, or busy with as many
// programs as it serves) is waited for in the background, with one connection at a time.

#include <QMetaObject>
#include <QTimer>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "boardlink/ports/autostart.h"
#include "boardlink/ports/portio.h"

namespace boardlink {

class VirtualPort : public PortIo {
public:
    struct Settings {
        std::string directory;  // where the boards listen; empty: no board is ever reached
        std::string program;    // the name the hello carries
        std::chrono::milliseconds retryInterval{1000};  // between two attempts to reach a board
        std::chrono::milliseconds replyTimeout{500};    // a board that takes longer is taken as gone
        // Starts a board when the program uses a port where none answers (LPT2 first used, or
        // a board gone since), once per outage; empty on success, else why not. Unset: no board
        // is started. The writes made while it comes up wait for it.
        std::function<std::string(std::uint16_t base)> startBoard{};
    };

    // How an attempt to reach a board went.
    enum class Reach {
        Connected,
        NoBoard,   // nothing listens at the address
        NoAnswer,  // a board is there but has not answered (stopped, or hanging); it is waited for
        Busy,      // the board refused the connection: it serves as many programs as it can
    };

    explicit VirtualPort(Settings settings);
    ~VirtualPort() override;

    void out(std::uint16_t port, std::uint8_t value) override;
    std::uint8_t in(std::uint16_t port) override;
    void sleep(std::uint32_t ms) override;
    // Counts the connections made after nothing listened or the board refused: the board that
    // answers then may be a new one. A board that only stopped answering and came back is the same.
    std::uint32_t boardGeneration(std::uint16_t base) override;

    // One attempt to reach the board at the base (0x378 or 0x278) now, waiting up to the reply
    // timeout for its answer; whether it is connected.
    bool connect(std::uint16_t base) { return reach(base) == Reach::Connected; }
    Reach reach(std::uint16_t base);
    bool connected(std::uint16_t base) const;
    // Sends every write still in the buffer.
    void flush();
    // Why no board answers at the base, in one line with what to do; empty when one does. Used by
    // programs that would rather stop than run on with their writes lost.
    std::string absence(std::uint16_t base) const;

private:
    void hookIdle();
    // Polls while writes wait for a board coming up, so that they reach it when it answers.
    void deliverHeldLater();

    struct Printer;
    Printer* printerAt(std::uint16_t base) const;

    friend std::unique_ptr<VirtualPort> OpenVirtualBoard(VirtualPort::Settings settings);

    Settings settings_;
    std::array<std::unique_ptr<Printer>, 2> printers_;  // LPT1, LPT2
    Reach lastReach_ = Reach::NoBoard;                  // LPT1's, when it was opened
    std::string startFailure_;                          // why the board started for LPT1 did not come up
    QMetaObject::Connection idleHook_;                  // flushes when the event loop goes idle
    std::unique_ptr<QTimer> heldTimer_;                 // while writes wait for a board
};

// The backend as a program opens it: reaches the board on LPT1 and, when nothing listens there
// and autostart is allowed, starts one and waits a few seconds for it to listen. A board that is
// there but busy or not answering is not started again. With autostart, LPT2's board is started
// when the program first uses LPT2, and a board that went away (closed by the user) is started
// again at the program's next bus cycle on its port, once per outage.
std::unique_ptr<VirtualPort> OpenVirtualBoard(const std::string& program);
// The same with the settings given: the board's directory, and the routine that starts a board
// (unset: none is started).
std::unique_ptr<VirtualPort> OpenVirtualBoard(VirtualPort::Settings settings);

}  // namespace boardlink
