#include "boardlink/ports/directport.h"

#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <fstream>
#include <map>
#include <vector>

#include "boardlink/bus/bus.h"
#include "boardlink/ports/backends.h"

namespace {

using boardlink::DirectPort;
using boardlink::PortRoute;
using boardlink::PortRoutes;
using Calls = std::vector<std::string>;

// A /proc/sys/dev/parport as the kernel has it: base-addr lists the base in decimal, first; the
// drivers registered on a port are directories under devices/.
class ProcParport {
public:
    struct Port {
        const char* baseAddr;
        std::vector<const char*> holders;
    };
    ProcParport(std::initializer_list<Port> list) {
        EXPECT_TRUE(dir_.isValid());
        const std::vector<Port> ports(list);
        for (std::size_t i = 0; i < ports.size(); ++i) {
            const QString sub = QStringLiteral("parport%1").arg(i);
            QDir(dir_.path()).mkpath(sub + QStringLiteral("/devices"));
            for (const char* holder : ports[i].holders)
                QDir(dir_.path()).mkpath(sub + QStringLiteral("/devices/") + QLatin1String(holder));
            QFile file(dir_.path() + QLatin1Char('/') + sub + QStringLiteral("/base-addr"));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(ports[i].baseAddr);
        }
    }
    std::string path() const { return dir_.path().toStdString(); }

private:
    QTemporaryDir dir_;
};

// Raw port I/O and the privilege drop, every call written down in order. Each privileged call
// also notes whether the watched file exists at that moment.
class FakeSystem : public boardlink::SystemPorts {
public:
    FakeSystem(Calls& calls) : calls_(calls) {}
    bool x86 = true;
    bool isRoot = true;
    int grantError = 0;
    QString watchedFile;

    bool portInstructions() const override { return x86; }
    bool root() const override { return isRoot; }
    int grant(std::uint16_t first, unsigned count) override {
        char text[32];
        std::snprintf(text, sizeof text, "grant 0x%x %u", first, count);
        privileged(text);
        return grantError;
    }
    void keepRealtimeAllowance() override { privileged("keep realtime"); }
    int dropToInvokingUser() override {
        privileged("drop user");
        return 0;
    }
    int dropCapabilities() override {
        privileged("drop caps");
        return 0;
    }
    void privileged(const std::string& call) {
        calls_.push_back(call +
                         (!watchedFile.isEmpty() && QFile::exists(watchedFile) ? " (file there)" : ""));
    }
    void out(std::uint16_t port, std::uint8_t value) override {
        calls_.push_back(boardlink::FormatOut(port, value));
    }
    std::uint8_t in(std::uint16_t port) override {
        const std::uint8_t value = port % 4 == 1 ? 0xA7 : port % 4 == 2 ? 0x0E : 0x5A;
        calls_.push_back(boardlink::FormatIn(port, value));
        return value;
    }

private:
    Calls& calls_;
};

// The parallel-port device: every open, ioctl and close written down. The register ioctls are
// written as the register access they make on a port at the device's base, so that a run through
// the device compares line for line with one through raw I/O.
class FakeKernel : public boardlink::ParportKernel {
public:
    FakeKernel(Calls& calls) : calls_(calls) {}
    std::map<std::string, std::uint16_t> bases{{"/dev/parport0", 0x378}, {"/dev/parport1", 0x278}};
    int openError = 0;
    std::map<unsigned long, int> ioctlErrors;  // request -> errno
    std::string group = "lp";

    int open(const std::string& path) override {
        calls_.push_back("open " + path);
        if (openError) return -openError;
        fds_[next_] = bases.count(path) ? bases[path] : 0;
        return next_++;
    }
    int ioctl(int fd, unsigned long request, void* argument) override {
        const std::uint16_t base = fds_.at(fd);
        auto* byte = static_cast<unsigned char*>(argument);
        switch (request) {
            case PPEXCL:
                calls_.push_back("PPEXCL");
                break;
            case PPCLAIM:
                calls_.push_back("PPCLAIM");
                break;
            case PPRELEASE:
                calls_.push_back("PPRELEASE");
                break;
            case PPWDATA:
                calls_.push_back(boardlink::FormatOut(base, *byte));
                break;
            case PPWCONTROL:
                calls_.push_back(boardlink::FormatOut(base + 2, *byte));
                break;
            case PPRDATA:
                *byte = 0x5A;
                calls_.push_back(boardlink::FormatIn(base, *byte));
                break;
            case PPRSTATUS:
                *byte = 0xA7;
                calls_.push_back(boardlink::FormatIn(base + 1, *byte));
                break;
            case PPRCONTROL:
                *byte = 0x0E;
                calls_.push_back(boardlink::FormatIn(base + 2, *byte));
                break;
            default:
                calls_.push_back("ioctl ?");
                return ENOTTY;
        }
        const auto error = ioctlErrors.find(request);
        return error == ioctlErrors.end() ? 0 : error->second;
    }
    void close(int fd) override {
        calls_.push_back("close");
        fds_.erase(fd);
    }
    std::string fileGroup(const std::string&) override { return group; }
    std::string userName() override { return "alice"; }
    std::size_t openDescriptors() const { return fds_.size(); }

private:
    Calls& calls_;
    std::map<int, std::uint16_t> fds_;
    int next_ = 3;
};

PortRoute Device(const char* path, std::uint16_t base, int parport) {
    return {PortRoute::Kind::Device, path, base, parport};
}
PortRoute Raw(std::uint16_t base) {
    return {PortRoute::Kind::Raw, {}, base, -1};
}

// The bus's three kinds of cycle, as the programs make them.
void BusCycles(boardlink::PortIo& port) {
    boardlink::SetPortIo(&port);
    boardlink::PortAddress = boardlink::Lpt1Address;
    boardlink::DelayTime = 0;
    boardlink::BuildLevelTable();
    boardlink::WriteControl(0x80);
    boardlink::WritePort(0x5A, boardlink::PortB);
    std::uint8_t read = 0;
    boardlink::ReadPort(boardlink::PortC, read);
    boardlink::SetPortIo(nullptr);
}

// Through the device and through raw I/O the bus makes the same register accesses in the same
// order: the golden traces of the bus hold for both.
TEST(DirectPort, DeviceAndRawIoMakeTheSameRegisterAccesses) {
    const Calls golden = {
        // WriteControl(0x80): data 0x0F, data 0x8F, control 0x0B, strobe low and high again.
        "out 0x378 0x0f", "out 0x378 0x8f", "out 0x37a 0x0b", "in 0x378 0x5a", "out 0x378 0x52",
        "in 0x378 0x5a", "out 0x378 0x5a",
        // WritePort(0x5A, PortB).
        "out 0x378 0x0d", "out 0x378 0x5d", "out 0x37a 0x01", "in 0x378 0x5a", "out 0x378 0x52",
        "in 0x378 0x5a", "out 0x378 0x5a",
        // ReadPort(PortC): select, read strobe low, release the control lines, read, strobe high.
        "out 0x378 0x0e", "in 0x378 0x5a", "out 0x378 0x0a", "out 0x37a 0x04", "in 0x37a 0x0e",
        "in 0x379 0xa7", "out 0x378 0x0e"};
    Calls raw, device;
    {
        FakeSystem system(raw);
        FakeKernel kernel(raw);
        DirectPort port(system, kernel, PortRoutes{Raw(0x378), {}});
        ASSERT_EQ(port.open(), "");
        raw.clear();
        BusCycles(port);
    }
    {
        FakeSystem system(device);
        FakeKernel kernel(device);
        DirectPort port(system, kernel, PortRoutes{Device("/dev/parport0", 0x378, 0), {}});
        ASSERT_EQ(port.open(), "");
        device.clear();
        BusCycles(port);
        EXPECT_EQ(device, golden);
    }
    EXPECT_EQ(raw, golden);
}

// The device is claimed exclusively before anything else, for the whole run, and released and
// closed at the end; the privileges go once every port is open.
TEST(DirectPort, ClaimsTheDeviceForTheRunThenDropsPrivileges) {
    Calls calls;
    {
        FakeSystem system(calls);
        FakeKernel kernel(calls);
        DirectPort port(system, kernel, PortRoutes{Device("/dev/parport1", 0xD010, 1), Raw(0x278)});
        ASSERT_EQ(port.open(), "");
        EXPECT_EQ(calls, (Calls{"open /dev/parport1", "PPEXCL", "PPCLAIM", "grant 0x278 3", "keep realtime",
                                "drop user", "drop caps"}));
        EXPECT_EQ(port.describeMapping(), "0x378 -> /dev/parport1 (0xd010), 0x278 -> raw I/O at 0x278");
        EXPECT_FALSE(port.controlLinesReadable(0x378));
        EXPECT_TRUE(port.controlLinesReadable(0x278));
        calls.clear();
        port.out(0x279, 0x01);  // the status register: nothing to write through the device, raw as it is
        port.out(0x379, 0x01);
        EXPECT_EQ(calls, (Calls{"out 0x279 0x01"}));
        calls.clear();
    }
    EXPECT_EQ(calls, (Calls{"PPRELEASE", "close"}));
}

TEST(DirectPort, RefusesWhatNoOpenPortHas) {
    Calls calls;
    FakeSystem system(calls);
    FakeKernel kernel(calls);
    DirectPort port(system, kernel, PortRoutes{Device("/dev/parport0", 0x378, 0), {}});
    port.out(0x378, 0x01);  // not yet open
    EXPECT_EQ(port.in(0x379), 0xFF);
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(port.open(), "");
    calls.clear();
    for (std::uint16_t outside : {0x37B, 0x377, 0x278, 0x27A, 0x80, 0xCF9}) {
        port.out(outside, 0xFF);
        EXPECT_EQ(port.in(outside), 0xFF) << outside;
    }
    EXPECT_TRUE(calls.empty()) << "a refused access reached the port";
    EXPECT_EQ(port.refused(), 14u);  // the two before it opened, too
    EXPECT_TRUE(port.portOpen(0x378));
    EXPECT_FALSE(port.portOpen(0x278));
}

// Each way the device can fail gives one line naming the device, the cause and the fix; nothing
// stays open and no privilege is touched.
TEST(DirectPort, DeviceFailuresNameTheCauseAndTheFix) {
    const ProcParport proc{{"888\t1912\n", {"lp"}}};
    const ProcParport gone{};
    const struct {
        int openError;
        unsigned long failingIoctl;
        int ioctlError;
        const ProcParport& proc;
        const char* group;
        std::vector<const char*> expected;
    } cases[] = {
        {ENOENT, 0, 0, proc, "lp", {"no parallel-port device /dev/parport0", "modprobe -a parport_pc ppdev"}},
        {EACCES,
         0,
         0,
         proc,
         "lp",
         {"no permission on /dev/parport0 (group lp)", "sudo adduser alice lp", "log in again"}},
        {EACCES, 0, 0, proc, "root", {"no permission on /dev/parport0", "udev"}},
        {0,
         PPEXCL,
         EBUSY,
         proc,
         "lp",
         {"/dev/parport0 is held by another driver or program (lp)", "modprobe -r lp"}},
        {0, PPCLAIM, ENXIO, proc, "lp", {"/dev/parport0 is held by another driver or program (lp)"}},
        {0,
         PPCLAIM,
         ENXIO,
         gone,
         "lp",
         {"the kernel has no parallel port behind /dev/parport0", "parport_pc"}},
        {0, PPCLAIM, EINTR, proc, "lp", {"interrupted while claiming /dev/parport0"}},
        {0, PPEXCL, ENOTTY, proc, "lp", {"/dev/parport0 is not a parallel-port device"}},
    };
    for (const auto& c : cases) {
        Calls calls;
        FakeSystem system(calls);
        FakeKernel kernel(calls);
        kernel.openError = c.openError;
        if (c.failingIoctl) kernel.ioctlErrors[c.failingIoctl] = c.ioctlError;
        kernel.group = c.group;
        DirectPort port(system, kernel, PortRoutes{Device("/dev/parport0", 0x378, 0), {}}, c.proc.path());
        const std::string message = port.open();
        for (const char* part : c.expected) EXPECT_NE(message.find(part), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_EQ(kernel.openDescriptors(), 0u) << message;
        for (const std::string& call : calls) {
            EXPECT_EQ(call.find("drop"), std::string::npos) << message;
            EXPECT_NE(call, "PPRELEASE") << "released a port it never claimed: " << message;
        }
        EXPECT_FALSE(port.portOpen(0x378));
    }
}

// Raw port I/O is for root alone, on an x86 PC, and is refused before any privileged call.
TEST(DirectPort, RawIoFailures) {
    const struct {
        bool x86;
        bool root;
        int grantError;
        const char* expected;
        bool granted;
    } cases[] = {
        {false, true, 0, "needs an x86 PC", false},
        {true, false, 0, "raw port I/O at 0x378 is for root alone (sudo)", false},
        {true, true, ENOSYS, "ENOSYS", true},
        {true, true, EIO, "cannot open I/O ports 0x378-0x37a", true},
    };
    for (const auto& c : cases) {
        Calls calls;
        FakeSystem system(calls);
        FakeKernel kernel(calls);
        system.x86 = c.x86;
        system.isRoot = c.root;
        system.grantError = c.grantError;
        // The device opens first when it comes first; a later raw failure closes it again.
        DirectPort port(system, kernel, PortRoutes{Raw(0x378), Device("/dev/parport1", 0x278, 1)});
        const std::string message = port.open();
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        EXPECT_EQ(calls.empty() ? "" : calls.front(), c.granted ? "grant 0x378 3" : "") << message;
        EXPECT_EQ(kernel.openDescriptors(), 0u) << message;
        EXPECT_FALSE(port.portOpen(0x278)) << message;
    }
}

// auto takes the ports the kernel lists at 0x378 and 0x278; a device is named by its path; a hex
// base is raw I/O, at a printer port's base only; everything else is refused with a hint.
TEST(PortRoutes, Table) {
    const ProcParport both{{"888\t1912\n", {}}, {"632\t1656\n", {}}};
    const ProcParport card{{"53264\t53256\n", {}}};  // one port, on a card at 0xD010
    const ProcParport cardAnd278{{"632\t1656\n", {}}, {"53264\t53256\n", {}}};
    const ProcParport only278{{"632\t1656\n", {}}};
    const ProcParport usb{{"0\n", {}}};  // an adapter without I/O registers
    const ProcParport none{};
    const struct {
        const ProcParport& proc;
        const char* lpt1;
        const char* lpt2;
        const char* expect1;  // PortRoute::describe(), or the error's part
        const char* expect2;
    } cases[] = {
        {both, "auto", "auto", "/dev/parport0 (0x378)", "/dev/parport1 (0x278)"},
        {card, "auto", "auto", "/dev/parport0 (0xd010)", "none"},
        {cardAnd278, "auto", "auto", "/dev/parport1 (0xd010)", "/dev/parport0 (0x278)"},
        {only278, "auto", "auto", "none", "/dev/parport0 (0x278)"},
        {usb, "auto", "none", "/dev/parport0", "none"},
        {both, "/dev/parport1", "none", "/dev/parport1 (0x278)", "none"},
        {none, "/dev/parport3", "auto", "/dev/parport3", "none"},
        {none, "auto", "auto", "error", "no parallel port: the kernel lists none"},
        {none, "auto", "none", "error", "sudo modprobe -a parport_pc ppdev"},
        {none, "0x378", "0x278", "raw I/O at 0x378", "raw I/O at 0x278"},
        {none, "0X3BC", "none", "raw I/O at 0x3bc", "none"},
        {card, "0xd010", "none", "raw I/O at 0xd010", "none"},
        {both, "0xcf9", "none", "error", "0xcf9 is not a printer port's base for --lpt1"},
        {both, "0xcf7", "none", "error", "allowed: 0x3bc, 0x378, 0x278;"},  // each base once
        {card, "0xcf7", "none", "error", "allowed: 0x3bc, 0x378, 0x278, 0xd010;"},
        {card, "0x378", "0xd014", "error", "0xd014 is not a printer port's base for --lpt2"},
        {both, "auto", "/dev/parport0", "error", "LPT1 and LPT2 are one port"},
        {both, "0x378", "/dev/parport0", "error", "LPT1 and LPT2 are one port"},
        {none, "0x378", "0x378", "error", "one port"},
        {none, "888", "none", "error", "or the decimal the kernel lists, which is 0x378"},
        {none, "d010", "none", "error", "write it in hex with 0x (0xd010)"},
        {none, "0x", "none", "error", "is not a port for --lpt1"},
        {none, "0x10000", "none", "error", "is not a port for --lpt1"},
        {none, "0xFFFE", "none", "error", "is not a port for --lpt1"},
        {none, "none", "none", "error", "'none' is not a port for --lpt1"},
        {none, "0x378", "parport1", "error", "'parport1' is not a port for --lpt2"},
        {only278, "none", "auto", "error", "is not a port for --lpt1"},
    };
    for (const auto& c : cases) {
        const auto r = boardlink::ResolvePortRoutes(c.lpt1, c.lpt2, c.proc.path(), "/dev");
        const std::string what = std::string(c.lpt1) + " / " + c.lpt2;
        if (std::string(c.expect1) == "error") {
            EXPECT_FALSE(r.routes) << what;
            EXPECT_NE(r.error.find(c.expect2), std::string::npos) << what << ": " << r.error;
            EXPECT_EQ(r.error.find('\n'), std::string::npos) << what;
            continue;
        }
        ASSERT_TRUE(r.routes) << what << ": " << r.error;
        EXPECT_EQ(r.routes->lpt1.describe(), c.expect1) << what;
        EXPECT_EQ(r.routes->lpt2.describe(), c.expect2) << what;
    }
}

// Started through sudo, the program creates its trace file only once it is the invoking user
// again, so that the file is theirs; the trace then begins with where the addresses go.
TEST(DirectBackend, TheTraceFileIsCreatedAfterThePrivilegeDrop) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ProcParport proc{{"888\t1912\n", {}}};
    Calls calls;
    boardlink::RealMachine machine;
    auto system = std::make_unique<FakeSystem>(calls);
    system->watchedFile = dir.filePath(QStringLiteral("t.log"));
    const QString traceFile = system->watchedFile;
    machine.system = std::move(system);
    machine.kernel = std::make_unique<FakeKernel>(calls);
    machine.procDir = proc.path();
    boardlink::DemoOptions options;
    options.io = QStringLiteral("direct");
    options.traceFile = traceFile;
    std::string error;
    auto backend = boardlink::OpenBackend(options, error, std::move(machine));
    ASSERT_TRUE(backend) << error;
    EXPECT_EQ(calls,
              (Calls{"open /dev/parport0", "PPEXCL", "PPCLAIM", "keep realtime", "drop user", "drop caps"}));
    EXPECT_TRUE(QFile::exists(traceFile));
    EXPECT_TRUE(backend->portOpen(boardlink::Lpt1Address));
    EXPECT_FALSE(backend->portOpen(boardlink::Lpt2Address));
    backend.reset();
    std::ifstream trace(traceFile.toStdString());
    std::string first;
    std::getline(trace, first);
    EXPECT_EQ(first, "# direct I/O, 0x378 -> /dev/parport0 (0x378), 0x278 -> none");
}

// A bad base is refused before anything of the machine is touched.
TEST(DirectBackend, ABadBaseTouchesNothing) {
    const ProcParport proc{{"888\t1912\n", {}}};
    Calls calls;
    boardlink::RealMachine machine;
    machine.system = std::make_unique<FakeSystem>(calls);
    machine.kernel = std::make_unique<FakeKernel>(calls);
    machine.procDir = proc.path();
    boardlink::DemoOptions options;
    options.io = QStringLiteral("direct");
    options.lpt1 = QStringLiteral("0xcf9");
    std::string error;
    EXPECT_FALSE(boardlink::OpenBackend(options, error, std::move(machine)));
    EXPECT_NE(error.find("0xcf9 is not a printer port's base"), std::string::npos) << error;
    EXPECT_TRUE(calls.empty());
}

}  // namespace
