/*
 * Checks one by one what this PC needs to drive a real board, writing one ok or no line per step.
 * It lists the kernel's parallel ports, then checks LPT1's device node, then opens that node, then
 * probes for a board through it. Each of these runs only when the step before it passed. The
 * settings line is written in every case and never changes the result. machine supplies the
 * directories and the system and kernel objects, so the same path runs against fakes.
 */
#include "bustool/labcheck.h"

#include <filesystem>

#include "boardlink/bus/bus.h"
#include "boardlink/ports/directport.h"
#include "boardlink/ports/parportdevice.h"
#include "boardlink/ports/portroutes.h"
#include "bustool/bustool.h"
#include "common/text/hextext.h"
#include "common/wire/addresses.h"

namespace bustool {

using common::text::HexText;

namespace {

void Line(std::ostream& out, bool ok, const std::string& step, const std::string& text) {
    // Both prefixes are five characters wide, so the step names line up in a column.
    out << (ok ? "ok   " : "no   ") << step << ": " << text << '\n';
}

}  // namespace

int CheckLab(std::ostream& out, boardlink::RealMachine& machine, const boardlink::SettingsSources& settings) {
    // Stays 1 unless a board answers the probe.
    int code = 1;
    const auto ports = boardlink::ListKernelParports(machine.procDir);
    if (ports.empty()) {
        Line(out, false, "kernel", "no parallel port in " + machine.procDir + " (sudo modprobe parport_pc)");
    } else {
        std::string list;
        // A port with base 0 is listed as having no I/O base, giving for example "parport0 at
        // 0x378, parport1 (no I/O base)".
        for (const auto& port : ports)
            list += (list.empty() ? "" : ", ") + std::string("parport") + std::to_string(port.index) +
                    (port.base ? " at " + HexText(port.base, 3) : std::string(" (no I/O base)"));
        Line(out, true, "kernel", list);
        // LPT1 as the programs find it by themselves.
        const auto routes = boardlink::ResolvePortRoutes("auto", "none", machine.procDir, machine.deviceDir);
        // When route resolution finds nothing, the first listed kernel port is used instead:
        // deviceDir "/dev" with index 0 gives "/dev/parport0".
        const boardlink::PortRoute route =
            routes.routes
                ? routes.routes->lpt1
                : boardlink::PortRoute{boardlink::PortRoute::Kind::Device,
                                       machine.deviceDir + "/parport" + std::to_string(ports[0].index),
                                       ports[0].base, ports[0].index};
        if (!std::filesystem::exists(route.device)) {
            Line(out, false, "device", "no " + route.device + " (sudo modprobe ppdev)");
        } else {
            Line(out, true, "device",
                 route.device + " (group " + machine.kernel->fileGroup(route.device) + ")");
            boardlink::DirectPort port(*machine.system, *machine.kernel, boardlink::PortRoutes{route, {}},
                                       machine.procDir);
            // open returns an empty string on success and the reason otherwise.
            if (const std::string why = port.open(); !why.empty()) {
                Line(out, false, "access", why);
            } else {
                Line(out, true, "access", machine.kernel->userName() + " may claim " + route.device);
                // The bus functions use the global PortIo, so the local port is put in for the
                // probe, with LPT1's address and a rebuilt level table.
                boardlink::PortIo* before = &boardlink::CurrentPortIo();
                boardlink::SetPortIo(&port);
                boardlink::PortAddress = boardlink::Lpt1Address;
                boardlink::BuildLevelTable();
                std::uint8_t readBack = 0;
                // Only the high nibble is compared, since a read through the device does not give
                // back the control lines.
                const bool board = Probe(readBack, 0xF0) == ProbeResult::Board;
                // The previous PortIo goes back before port leaves scope, so the global never
                // points at a destroyed object.
                boardlink::SetPortIo(before);
                if (board) {
                    Line(out, true, "board", "a board answers on " + route.device);
                    code = 0;
                } else {
                    Line(out, false, "board",
                         "no board answers on " + route.device + " (read " + HexText(readBack, 2) +
                             "; is the cable in and the board powered?)");
                }
            }
        }
    }
    QString error;
    // Only the first line of describe() is shown, and a choice other than direct is reported with
    // where to set io=direct.
    const auto chosen = boardlink::ResolveBackendSettings({}, settings, error);
    if (!chosen)
        Line(out, false, "settings", error.toStdString());
    else if (chosen->io.value != QLatin1String("direct"))
        Line(out, false, "settings",
             "the programs drive the " + chosen->io.value.toStdString() + " board (" +
                 chosen->describe().first().toStdString() + "; for the real one: io=direct in " +
                 boardlink::kSystemSettingsFile + ")");
    else
        Line(out, true, "settings", chosen->describe().first().toStdString());
    return code;
}

}  // namespace bustool
