/*
 * Gives programs the two printer ports at their usual addresses, each served by a claimed kernel
 * parallel-port device, by raw port instructions at some base, or by nothing. DirectPort does its
 * privileged steps through a SystemPorts and its device work through a ParportKernel. open() must
 * succeed before out() and in() reach anything, since until then no port counts as open and every
 * access is refused. open() acquires every port first, then keeps the real-time allowance, returns
 * to the sudo user and empties the capability sets, in that order.
 */
#include "boardlink/ports/directport.h"

#include <grp.h>
#include <pwd.h>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <unistd.h>
#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/platform/platform.h"
#include "common/platform/realtime.h"
#include "common/text/hextext.h"
#include "common/wire/addresses.h"

namespace boardlink {

using common::text::HexText;

namespace {

constexpr std::uint8_t kEmptyBus = 0xFF;

class LinuxSystemPorts : public SystemPorts {
public:
    bool portInstructions() const override {
#if defined(__x86_64__) || defined(__i386__)
        return true;
#else
        return false;
#endif
    }

    bool root() const override {
        return geteuid() == 0;
    }

    int grant(std::uint16_t first, unsigned count) override {
#if defined(__x86_64__) || defined(__i386__)
        // ioperm sets the permission bits for the whole span at once; on failure errno goes back
        // for DirectPort::open to turn into a message.
        return ioperm(first, count, 1) == 0 ? 0 : errno;
#else
        (void)first;
        (void)count;
        return ENOSYS;
#endif
    }

    void keepRealtimeAllowance() override {
        KeepRealtimeAllowance();
    }

    // Returns 0 and changes nothing unless the process is root, both sudo variables are set and
    // the uid they name is not 0. Example: SUDO_UID 1000 and SUDO_GID 1000 make the real,
    // effective and saved ids all 1000.
    int dropToInvokingUser() override {
        if (geteuid() != 0) return 0;
        const char* uidText = std::getenv("SUDO_UID");
        const char* gidText = std::getenv("SUDO_GID");
        if (!uidText || !gidText) return 0;  // root by choice, not through sudo
        const uid_t uid = static_cast<uid_t>(std::strtoul(uidText, nullptr, 10));
        const gid_t gid = static_cast<gid_t>(std::strtoul(gidText, nullptr, 10));
        if (uid == 0) return 0;
        const passwd* user = getpwuid(uid);
        // Supplementary groups come first, while still root: those of the user's entry when it
        // exists, else none, so root's groups are not kept. The order is groups, then gid, then
        // uid, because after setresuid the process may no longer change the others.
        if (user ? initgroups(user->pw_name, gid) != 0 : setgroups(0, nullptr) != 0) return errno;
        if (setresgid(gid, gid, gid) != 0) return errno;
        if (setresuid(uid, uid, uid) != 0) return errno;
        return 0;
    }

    int dropCapabilities() override {
        // Ambient capabilities are cleared through prctl because cap_set_proc with the empty set
        // from cap_init covers only the permitted, effective and inheritable sets.
        prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
        cap_t none = cap_init();
        if (!none) return errno;
        const int result = cap_set_proc(none) == 0 ? 0 : errno;
        cap_free(none);
        // Nothing this process runs later can gain privileges back.
        prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
        return result;
    }

    void out(std::uint16_t port, std::uint8_t value) override {
#if defined(__x86_64__) || defined(__i386__)
        outb(value, port);
#else
        (void)port;
        (void)value;
#endif
    }

    std::uint8_t in(std::uint16_t port) override {
#if defined(__x86_64__) || defined(__i386__)
        return inb(port);
#else
        (void)port;
        return kEmptyBus;
#endif
    }
};

// Names the span a raw base covers in error messages: from base to base plus kPrinterPortRegisters
// minus one.
std::string Range(std::uint16_t base) {
    return HexText(base, 3) + "-" + HexText(base + kPrinterPortRegisters - 1, 3);
}

}  // namespace

std::unique_ptr<SystemPorts> MakeLinuxSystemPorts() {
    return std::make_unique<LinuxSystemPorts>();
}

DirectPort::DirectPort(SystemPorts& system, ParportKernel& kernel, PortRoutes routes, std::string procDir)
    : system_(system), lpts_{Lpt{Lpt1Address, routes.lpt1, nullptr}, Lpt{Lpt2Address, routes.lpt2, nullptr}} {
    // Only device routes get a ParportDevice; raw and closed routes keep a null device, which
    // out() and in() take to mean port instructions through system_.
    for (Lpt& lpt : lpts_)
        if (lpt.route.kind == PortRoute::Kind::Device)
            lpt.device = std::make_unique<ParportDevice>(kernel, lpt.route, procDir);
}

std::string DirectPort::open() {
    // Raw port I/O is checked whole before anything privileged is asked for.
    for (const Lpt& lpt : lpts_) {
        // Returns the first refusal found; the root case names the raw base.
        if (lpt.route.kind != PortRoute::Kind::Raw) continue;
        if (!system_.portInstructions())
            return "raw port I/O needs an x86 PC (this machine has no I/O port instructions); reach the port "
                   "through its device instead (--lpt1 auto, or /dev/parportN)";
        if (!system_.root())
            return "raw port I/O at " + HexText(lpt.route.base, 3) +
                   " is for root alone (sudo); as a user, reach the port through its device: --lpt1 auto, or "
                   "/dev/parportN (group lp)";
    }
    // Releases every device and marks every port closed, so each failure below leaves nothing
    // open, whichever port failed.
    const auto closeAll = [&] {
        for (Lpt& lpt : lpts_) {
            if (lpt.device) lpt.device->close();
            lpt.open = false;
        }
    };
    for (Lpt& lpt : lpts_) {
        if (lpt.route.kind == PortRoute::Kind::Device) {
            if (std::string why = lpt.device->open(); !why.empty()) {
                closeAll();
                return why;
            }
        } else if (lpt.route.kind == PortRoute::Kind::Raw) {
            // ENOSYS gets its own message because the kernel offers no port access at all, unlike
            // a refusal such as EPERM.
            switch (const int error = system_.grant(lpt.route.base, kPrinterPortRegisters)) {
                case 0:
                    break;
                case ENOSYS:
                    closeAll();
                    return "this kernel gives no access to I/O ports " + Range(lpt.route.base) +
                           " (ENOSYS: use a kernel with I/O port access, e.g. not inside a sandbox, or the "
                           "port's "
                           "device)";
                default:
                    closeAll();
                    return "cannot open I/O ports " + Range(lpt.route.base) + " (" + std::strerror(error) +
                           ")";
            }
        }
        // A closed route stays not open, so find() refuses its addresses.
        lpt.open = lpt.route.kind != PortRoute::Kind::Closed;
    }
    // Grants and claims happen while still privileged. The switch to the sudo user comes before
    // dropCapabilities, which removes what that switch needs.
    system_.keepRealtimeAllowance();
    if (const int error = system_.dropToInvokingUser()) {
        closeAll();
        return std::string("cannot drop to the user who ran sudo (") + std::strerror(error) + ")";
    }
    if (const int error = system_.dropCapabilities()) {
        closeAll();
        return std::string("cannot drop capabilities (") + std::strerror(error) + ")";
    }
    return {};
}

std::string DirectPort::describeMapping() const {
    return HexText(Lpt1Address, 3) + " -> " + lpts_[0].route.describe() + ", " + HexText(Lpt2Address, 3) +
           " -> " + lpts_[1].route.describe();
}

DirectPort::Lpt* DirectPort::find(std::uint16_t port, unsigned& reg) {
    for (Lpt& lpt : lpts_) {
        // Example: programBase 0x378 and port 0x37A give reg 2. An Lpt that is not open never
        // matches, so closed routes, and everything before open(), are refused.
        if (lpt.open && port >= lpt.programBase && port < lpt.programBase + kPrinterPortRegisters) {
            reg = port - lpt.programBase;
            return &lpt;
        }
    }
    return nullptr;
}

bool DirectPort::portOpen(std::uint16_t programBase) const {
    for (const Lpt& lpt : lpts_)
        if (lpt.programBase == programBase) return lpt.open;
    return false;
}

bool DirectPort::controlLinesReadable(std::uint16_t programBase) const {
    for (const Lpt& lpt : lpts_)
        if (lpt.programBase == programBase) return lpt.open && lpt.route.kind == PortRoute::Kind::Raw;
    return false;
}

void DirectPort::refuse(std::uint16_t port) {
    // Every refusal is counted, but only the first is printed, so a program probing many ports
    // writes one line to stderr.
    if (refused_++ == 0)
        std::fprintf(stderr, "direct I/O: access to %s refused (outside the open printer ports' registers)\n",
                     HexText(port, 3).c_str());
}

void DirectPort::out(std::uint16_t port, std::uint8_t value) {
    unsigned reg = 0;
    Lpt* lpt = find(port, reg);
    if (!lpt)
        refuse(port);
    else if (lpt->device)
        lpt->device->write(reg, value);
    else
        system_.out(static_cast<std::uint16_t>(lpt->route.base + reg), value);
}

std::uint8_t DirectPort::in(std::uint16_t port) {
    unsigned reg = 0;
    Lpt* lpt = find(port, reg);
    // A refused read gives the empty-bus value, as an absent port would.
    if (!lpt) {
        refuse(port);
        return kEmptyBus;
    }
    if (lpt->device) return lpt->device->read(reg);
    return system_.in(static_cast<std::uint16_t>(lpt->route.base + reg));
}

void DirectPort::sleep(std::uint32_t ms) {
    PlatformSleep(ms);
}

}  // namespace boardlink
