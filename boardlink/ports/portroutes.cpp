/*
 * Turns the LPT1 and LPT2 values into routes: a kernel port's device, raw I/O at an allowed base,
 * or closed. A Resolver lists the kernel's ports under procDir once, so both values see the same
 * listing. Each value is classified by its form, then resolved by kernel base (auto), by path (a
 * device) or against the allowed bases (hex). ResolvePortRoutes resolves LPT1 before LPT2, and
 * refuses two closed routes or two routes that reach one port. Every failure leaves one line in
 * the shared error string.
 */
#include "boardlink/ports/portroutes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/text/hextext.h"
#include "common/wire/addresses.h"

namespace boardlink {

using common::text::HexText;

namespace {

// The fix given when the kernel lists no port at all.
const std::string kModulesFix = "load the kernel modules that give it: sudo modprobe -a parport_pc ppdev";

// Accepts "parport" followed by one to three decimal digits: "parport12" gives 12, while
// "parport", "parportA" and "parport1234" give nothing. The three-digit limit keeps stoi within
// range.
std::optional<int> ParportIndex(const std::string& name) {
    const std::string prefix = "parport";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoi(digits);
}

// Two three-register ranges share a register when each starts below the other's end: 0x378 and
// 0x37A overlap (0x37A < 0x37B), 0x378 and 0x37B do not.
bool Overlap(std::uint16_t a, std::uint16_t b) {
    return a < b + kPrinterPortRegisters && b < a + kPrinterPortRegisters;
}

// What to write instead of a base that is not hex with 0x.
std::string BaseHint(const std::string& value) {
    // Only up to five decimal digits count here, so stoul cannot overflow. "888" gets a hint
    // offering 0x888, or 0x378, since 888 in decimal is 0x378.
    const bool digits =
        !value.empty() && value.size() <= 5 && value.find_first_not_of("0123456789") == std::string::npos;
    if (digits) {
        // The kernel lists bases in decimal: 888 there is the port at 0x378.
        const unsigned decimal = static_cast<unsigned>(std::stoul(value));
        std::string hint =
            "a base is not guessed: write it in hex with 0x (" + value + " could be hex, 0x" + value;
        // Zero, or a decimal whose three registers would pass 0xFFFF, leaves only the hex reading
        // in the hint.
        if (decimal > 0 && decimal + kPrinterPortRegisters - 1 <= 0xFFFF)
            return hint + ", or the decimal the kernel lists, which is " + HexText(decimal, 3) + ")";
        return hint + ")";
    }
    // A value with hex letters that parses once prefixed, such as "3bc", is offered back as 0x3bc.
    if (ParseHexBase("0x" + value)) return "a base is not guessed: write it in hex with 0x (0x" + value + ")";
    return "give auto, a device such as /dev/parport0, or a hex base such as 0x378";
}

class Resolver {
public:
    Resolver(const std::string& procDir, const std::string& deviceDir)
        : procDir_(procDir), deviceDir_(deviceDir), ports_(ListKernelParports(procDir)) {}

    // A Base value is dereferenced without a check because ClassifyPortValue only returns Base
    // when ParseHexBase succeeded. "none" is only a value for LPT2.
    std::optional<PortRoute> resolve(const std::string& value, int lpt, std::string& error) const {
        const std::string option = "--lpt" + std::to_string(lpt);
        switch (ClassifyPortValue(value, lpt == 2)) {
            case PortValue::Auto:
                return automatic(lpt, error);
            case PortValue::None:
                return PortRoute{};
            case PortValue::Device:
                return device(value);
            case PortValue::Base:
                return raw(*ParseHexBase(value), option, error);
            case PortValue::Bad:
                break;
        }
        // Bad values, and any kind the switch does not return for, end here with a hint for the
        // form the value came closest to.
        error = "'" + value + "' is not a port for " + option + ": " + BaseHint(value);
        return std::nullopt;
    }

private:
    // Index 0 with deviceDir "/dev" gives "/dev/parport0", and the route carries the base and
    // index for the later same-port checks.
    PortRoute deviceFor(const KernelParport& port) const {
        return {PortRoute::Kind::Device, deviceDir_ + "/parport" + std::to_string(port.index), port.base,
                port.index};
    }

    // Without a port at the wanted base, LPT2 (and LPT1 when every port sits at LPT2's base) comes
    // back closed rather than as an error.
    std::optional<PortRoute> automatic(int lpt, std::string& error) const {
        // LPT2 is optional: a PC with one port, or none the kernel lists beside a device named
        // for LPT1, leaves it closed.
        if (ports_.empty() && lpt == 1) {
            error = "no parallel port: the kernel lists none in " + procDir_ + " (" + kModulesFix + ")";
            return std::nullopt;
        }
        // An exact base match wins over the card fallback below.
        const std::uint16_t wanted = lpt == 1 ? Lpt1Address : Lpt2Address;
        for (const KernelParport& port : ports_)
            if (port.base == wanted) return deviceFor(port);
        // LPT1 on a PC whose port sits on a card: the first port that is not where LPT2 would be.
        if (lpt == 1)
            for (const KernelParport& port : ports_)
                if (port.base != Lpt2Address) return deviceFor(port);
        // A closed route: only ResolvePortRoutes decides whether that is an error.
        return PortRoute{};
    }

    // Any path is taken as a device. Index and base are filled only for a direct child of
    // deviceDir named parportN: "/dev/parport1" with parport1 listed at 0x278 gives index 1 and
    // base 0x278, while "/dev/usb/lp0" keeps -1 and 0. An index the kernel does not list keeps
    // base 0.
    std::optional<PortRoute> device(const std::string& path) const {
        PortRoute route{PortRoute::Kind::Device, path, 0, -1};
        const std::filesystem::path given(path);
        if (given.parent_path() == std::filesystem::path(deviceDir_))
            if (auto index = ParportIndex(given.filename().string())) {
                route.parport = *index;
                for (const KernelParport& port : ports_)
                    if (port.index == *index) route.base = port.base;
            }
        return route;
    }

    // The allowed bases are the three legacy ones plus every nonzero base the kernel lists that is
    // not already among them, so a card port the kernel lists at 0xD010 may also be reached raw.
    std::optional<PortRoute> raw(std::uint16_t base, const std::string& option, std::string& error) const {
        // Only a printer port's registers: any other base could reach a device that resets the
        // machine or writes to a disk.
        std::vector<std::uint16_t> allowed(std::begin(kLegacyPrinterBases), std::end(kLegacyPrinterBases));
        for (const KernelParport& port : ports_)
            if (port.base != 0 && std::find(allowed.begin(), allowed.end(), port.base) == allowed.end())
                allowed.push_back(port.base);
        if (std::find(allowed.begin(), allowed.end(), base) != allowed.end())
            return PortRoute{PortRoute::Kind::Raw, {}, base, -1};
        // The allowed bases, comma-separated, so the message shows what would have been accepted.
        std::string list;
        for (std::uint16_t each : allowed) list += (list.empty() ? "" : ", ") + HexText(each, 3);
        error = HexText(base, 3) + " is not a printer port's base for " + option +
                ": raw port I/O is refused there (allowed: " + list +
                "; a port on a card is named by its device, such as /dev/parport1)";
        return std::nullopt;
    }

    std::string procDir_;
    std::string deviceDir_;
    std::vector<KernelParport> ports_;
};

}  // namespace

// An unreadable or missing procDir sets the error_code instead of throwing, and yields an empty
// list. Entries not named parportN are skipped.
std::vector<KernelParport> ListKernelParports(const std::string& procDir) {
    std::vector<KernelParport> ports;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(procDir, error)) {
        const auto index = ParportIndex(entry.path().filename().string());
        if (!index) continue;
        KernelParport port{*index, 0};
        // base-addr: the base first, in decimal; a port without I/O registers lists 0 or nothing.
        std::ifstream file(entry.path() / "base-addr");
        long base = 0;
        // The base is kept only when it is positive and its three registers fit below 0x10000;
        // otherwise it stays 0, as for a port without I/O registers.
        if (file >> base && base > 0 && base + kPrinterPortRegisters - 1 <= 0xFFFF)
            port.base = static_cast<std::uint16_t>(base);
        ports.push_back(port);
    }
    // Directory order is unspecified. Sorting by index makes automatic's LPT1 fallback take the
    // lowest-numbered port.
    std::sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    return ports;
}

// Needs 0x or 0X followed by one to four hex digits. "0x378" gives 888, "0x0" gives nothing, and
// "0xFFFE" gives nothing because 0xFFFE + 2 = 0x10000 passes 0xFFFF, while 0xFFFD is accepted.
std::optional<std::uint16_t> ParseHexBase(const std::string& text) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return std::nullopt;
    const std::string digits = text.substr(2);
    if (digits.size() > 4 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    const unsigned value = static_cast<unsigned>(std::stoul(digits, nullptr, 16));
    if (value == 0 || value + kPrinterPortRegisters - 1 > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

// The order matters. "none" is None only for LPT2, so for LPT1 it falls through to Bad. Any
// absolute path is a Device without checking that it exists.
PortValue ClassifyPortValue(const std::string& value, bool lpt2) {
    if (value == "auto") return PortValue::Auto;
    if (lpt2 && value == "none") return PortValue::None;
    if (!value.empty() && value[0] == '/') return PortValue::Device;
    if (ParseHexBase(value)) return PortValue::Base;
    return PortValue::Bad;
}

// A device's base is shown only when known, since 0 means none.
std::string PortRoute::describe() const {
    switch (kind) {
        case Kind::Device:
            return device + (base ? " (" + HexText(base, 3) + ")" : std::string());
        case Kind::Raw:
            return "raw I/O at " + HexText(base, 3);
        case Kind::Closed:
            break;
    }
    return "none";
}

// LPT1 is resolved first, so its error is the one reported when both are bad. routes stays empty
// on every failure.
RouteResolution ResolvePortRoutes(const std::string& lpt1, const std::string& lpt2,
                                  const std::string& procDir, const std::string& deviceDir) {
    RouteResolution result;
    const Resolver resolver(procDir, deviceDir);
    const auto first = resolver.resolve(lpt1, 1, result.error);
    if (!first) return result;
    const auto second = resolver.resolve(lpt2, 2, result.error);
    if (!second) return result;
    if (first->kind == PortRoute::Kind::Closed && second->kind == PortRoute::Kind::Closed) {
        result.error =
            "no parallel port at 0x378 or 0x278 (name the port's device with --lpt1, such as "
            "/dev/parport0)";
        return result;
    }
    // One device either by path or by kernel index, for example "/dev/parport0" given for LPT1 and
    // auto resolving LPT2 to the same parport0.
    const auto sameDevice =
        first->kind == PortRoute::Kind::Device && second->kind == PortRoute::Kind::Device &&
        (first->device == second->device || (first->parport >= 0 && first->parport == second->parport));
    // Compared across kinds too: raw 0x378 beside a device listed at 0x378 is refused. A base of 0
    // means unknown and is never compared.
    const auto sameRegisters = first->kind != PortRoute::Kind::Closed &&
                               second->kind != PortRoute::Kind::Closed && first->base != 0 &&
                               second->base != 0 && Overlap(first->base, second->base);
    if (sameDevice || sameRegisters) {
        result.error = "LPT1 and LPT2 are one port: " + first->describe() + " and " + second->describe() +
                       " (give --lpt1 and --lpt2 distinct ports)";
        return result;
    }
    result.routes = PortRoutes{*first, *second};
    return result;
}

}  // namespace boardlink
