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
#include <fstream>
#include <sstream>

#include "boardlink/platform/platform.h"
#include "boardlink/wire/addresses.h"

namespace boardlink {

namespace {

constexpr unsigned kRegisters = 3;  // data, status, control
constexpr std::uint8_t kEmptyBus = 0xFF;

std::string Hex(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%03x", value);
    return text;
}

class LinuxSystemPorts : public SystemPorts {
public:
    bool portInstructions() const override {
#if defined(__x86_64__) || defined(__i386__)
        return true;
#else
        return false;
#endif
    }

    int grant(std::uint16_t first, unsigned count) override {
#if defined(__x86_64__) || defined(__i386__)
        return ioperm(first, count, 1) == 0 ? 0 : errno;
#else
        (void)first;
        (void)count;
        return ENOSYS;
#endif
    }

    int dropToInvokingUser() override {
        if (geteuid() != 0) return 0;
        const char* uidText = std::getenv("SUDO_UID");
        const char* gidText = std::getenv("SUDO_GID");
        if (!uidText || !gidText) return 0;  // root by choice, not through sudo
        const uid_t uid = static_cast<uid_t>(std::strtoul(uidText, nullptr, 10));
        const gid_t gid = static_cast<gid_t>(std::strtoul(gidText, nullptr, 10));
        if (uid == 0) return 0;
        const passwd* user = getpwuid(uid);
        if (user ? initgroups(user->pw_name, gid) != 0 : setgroups(0, nullptr) != 0) return errno;
        if (setresgid(gid, gid, gid) != 0) return errno;
        if (setresuid(uid, uid, uid) != 0) return errno;
        return 0;
    }

    int dropCapabilities() override {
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

// What to write instead of a base that was refused.
std::string BaseHint(const std::string& value) {
    const bool prefixed = value.size() > 2 && value[0] == '0' && (value[1] == 'x' || value[1] == 'X');
    const bool digits =
        !value.empty() && value.size() <= 5 && value.find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
        // The number the kernel lists in base-addr is decimal: 888 there is the port at 0x378.
        const unsigned decimal = static_cast<unsigned>(std::stoul(value));
        std::string hint =
            "a base is not guessed: write it in hex with 0x, or auto (" + value + " could be hex, 0x" + value;
        if (decimal > 0 && decimal + kRegisters - 1 <= 0xFFFF)
            return hint + ", or the decimal the kernel lists, which is " +
                   Hex(static_cast<std::uint16_t>(decimal)) + ")";
        return hint + ")";
    }
    if (!prefixed && ParseHexBase("0x" + value))
        return "a base is not guessed: write it in hex with 0x (0x" + value + "), or auto";
    return "give a hex address with 0x such as 0x378, or auto";
}

std::optional<std::uint16_t> ResolveOne(const std::string& value, int index, const std::string& procDir,
                                        std::string& error, const char* option) {
    if (value == "auto") {
        if (auto base = ReadParportBase(procDir, index)) return base;
        error = "no parallel port parport" + std::to_string(index) + " in " + procDir +
                " (load the parport_pc module, or give " + option + " with the card's hex base address)";
        return std::nullopt;
    }
    if (auto base = ParseHexBase(value)) return base;
    error = "'" + value + "' is not a port base for " + option + ": " + BaseHint(value);
    return std::nullopt;
}

}  // namespace

std::unique_ptr<SystemPorts> MakeLinuxSystemPorts() {
    return std::make_unique<LinuxSystemPorts>();
}

std::optional<std::uint16_t> ParseHexBase(const std::string& text) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
    const std::string digits = text.substr(2);
    if (digits.size() > 4) return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        int nibble;
        if (c >= '0' && c <= '9')
            nibble = c - '0';
        else if (c >= 'a' && c <= 'f')
            nibble = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            nibble = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + static_cast<unsigned>(nibble);
    }
    if (value == 0 || value + kRegisters - 1 > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

std::optional<std::uint16_t> ReadParportBase(const std::string& procDir, int index) {
    std::ifstream file(procDir + "/parport" + std::to_string(index) + "/base-addr");
    long base = -1;
    if (!(file >> base) || base <= 0 || base + kRegisters - 1 > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(base);
}

BaseResolution ResolvePortBases(const std::string& lpt1, const std::string& lpt2,
                                const std::string& procDir) {
    BaseResolution result;
    const auto first = ResolveOne(lpt1, 0, procDir, result.error, "--lpt1-base");
    if (!first) return result;
    const auto overlaps = [&](std::uint16_t base) {
        return base < *first + kRegisters && *first < base + kRegisters;
    };
    std::optional<std::uint16_t> second;
    if (lpt2.empty()) {
        // Not given: the usual 0x278, unless LPT1 sits there (a machine whose one port is at 0x278).
        if (!overlaps(Lpt2Address)) second = Lpt2Address;
    } else if (lpt2 == "auto") {
        // Most machines have one printer port: without a second one, LPT2 stays closed.
        second = ReadParportBase(procDir, 1);
    } else if (!(second = ResolveOne(lpt2, 1, procDir, result.error, "--lpt2-base"))) {
        return result;
    }
    if (second && overlaps(*second)) {
        result.error = "LPT1 and LPT2 overlap at " + Hex(*first) + " and " + Hex(*second) +
                       " (give --lpt1-base and --lpt2-base distinct bases)";
        return result;
    }
    result.bases = PortBases{*first, second};
    return result;
}

DirectPort::DirectPort(SystemPorts& system, PortBases bases) : system_(system), bases_(bases) {}

std::string DirectPort::open() {
    if (!system_.portInstructions())
        return "direct port I/O needs an x86 PC (this machine has no I/O port instructions); choose another "
               "--io backend";
    for (std::optional<std::uint16_t> base : {std::optional(bases_.lpt1), bases_.lpt2}) {
        if (!base) continue;
        const std::string range = Hex(*base) + "-" + Hex(static_cast<std::uint16_t>(*base + kRegisters - 1));
        switch (const int error = system_.grant(*base, kRegisters)) {
            case 0:
                break;
            case EPERM:
                return "no permission for I/O ports " + range +
                       " (run as root through sudo, or give the program the capability: "
                       "setcap cap_sys_rawio+ep <program>; installed from the package: "
                       "vantix-setup-direct-io enable, and join the group vantix-io)";
            case ENOSYS:
                return "this kernel gives no access to I/O ports " + range +
                       " (ENOSYS: use a kernel with I/O port access, e.g. not inside a sandbox, or another "
                       "--io backend)";
            default:
                return "cannot open I/O ports " + range + " (" + std::strerror(error) + ")";
        }
    }
    if (const int error = system_.dropToInvokingUser())
        return std::string("cannot drop to the user who ran sudo (") + std::strerror(error) + ")";
    if (const int error = system_.dropCapabilities())
        return std::string("cannot drop capabilities (") + std::strerror(error) + ")";
    open_ = true;
    return {};
}

std::string DirectPort::describeMapping() const {
    std::string text = Hex(Lpt1Address) + " -> " + Hex(bases_.lpt1) + ", " + Hex(Lpt2Address) + " -> ";
    return text + (bases_.lpt2 ? Hex(*bases_.lpt2) : std::string("none"));
}

std::optional<std::uint16_t> DirectPort::map(std::uint16_t port) const {
    if (!open_) return std::nullopt;
    if (port >= Lpt1Address && port < Lpt1Address + kRegisters)
        return static_cast<std::uint16_t>(bases_.lpt1 + (port - Lpt1Address));
    if (bases_.lpt2 && port >= Lpt2Address && port < Lpt2Address + kRegisters)
        return static_cast<std::uint16_t>(*bases_.lpt2 + (port - Lpt2Address));
    return std::nullopt;
}

void DirectPort::refuse(std::uint16_t port) {
    if (refused_++ == 0)
        std::fprintf(stderr,
                     "direct I/O: access to %s refused (outside the granted printer-port registers)\n",
                     Hex(port).c_str());
}

void DirectPort::out(std::uint16_t port, std::uint8_t value) {
    if (auto real = map(port))
        system_.out(*real, value);
    else
        refuse(port);
}

std::uint8_t DirectPort::in(std::uint16_t port) {
    if (auto real = map(port)) return system_.in(*real);
    refuse(port);
    return kEmptyBus;
}

void DirectPort::sleep(std::uint32_t ms) {
    PlatformSleep(ms);
}

}  // namespace boardlink
