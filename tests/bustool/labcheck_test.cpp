/*
 * Tests CheckLab against a fake PC: Lab lays out a temporary proc and dev tree and an optional
 * settings file, and check builds a RealMachine from them with a NoPrivileges system and a
 * DeviceOver kernel. DeviceOver forwards parallel-port ioctls either to an in-process board or to
 * a NullPort, so a case chooses whether a board answers. Each case checks the exit code and the
 * report lines, and the check stops at the first missing step.
 */
#include "bustool/labcheck.h"

#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sstream>

#include "board/model/board.h"
#include "boardlink/bus/bus.h"
#include "boardlink/ports/directport.h"
#include "boardlink/ports/inprocessport.h"
#include "boardlink/ports/nullport.h"

namespace {

// The parallel-port device in front of a printer port at 0x378, answering the control register
// from the last byte written, as the PC's driver does.
class DeviceOver : public boardlink::ParportKernel {
public:
    // The port reference must outlive this object; in Lab::check it may be a NullPort local to
    // that call.
    explicit DeviceOver(boardlink::PortIo& port) : port_(port) {}
    int openError = 0;
    // A nonzero openError makes open fail with the negated errno, for example EACCES gives
    // -EACCES; otherwise it hands out descriptor 3.
    int open(const std::string&) override { return openError ? -openError : 3; }
    // Every request returns 0, unknown ones included; data and control writes go to 0x378 and
    // 0x37A of the wrapped port, and data and status reads come from it.
    int ioctl(int, unsigned long request, void* argument) override {
        auto* byte = static_cast<unsigned char*>(argument);
        switch (request) {
            case PPWDATA:
                port_.out(0x378, *byte);
                break;
            case PPWCONTROL:
                // The control register is answered from this copy rather than from the port, so
                // PPRCONTROL returns the last byte written through PPWCONTROL, 0 before any.
                control_ = *byte;
                port_.out(0x37A, *byte);
                break;
            case PPRDATA:
                *byte = port_.in(0x378);
                break;
            case PPRSTATUS:
                *byte = port_.in(0x379);
                break;
            case PPRCONTROL:
                *byte = control_;
                break;
            default:
                break;
        }
        return 0;
    }
    void close(int) override {}
    // The group and user name returned here appear in the expected fix line of the access case,
    // "sudo adduser alice lp".
    std::string fileGroup(const std::string&) override { return "lp"; }
    std::string userName() override { return "alice"; }

private:
    boardlink::PortIo& port_;
    unsigned char control_ = 0;
};

// A system that is not root and refuses any port grant with EPERM; reads of any port return 0xFF
// and writes are dropped.
class NoPrivileges : public boardlink::SystemPorts {
public:
    bool portInstructions() const override { return true; }
    bool root() const override { return false; }
    int grant(std::uint16_t, unsigned) override { return EPERM; }
    void keepRealtimeAllowance() override {}
    int dropToInvokingUser() override { return 0; }
    int dropCapabilities() override { return 0; }
    void out(std::uint16_t, std::uint8_t) override {}
    std::uint8_t in(std::uint16_t) override { return 0xFF; }
};

// A PC as the check sees it: /proc/sys/dev/parport, /dev, the settings, and what is on the port.
class Lab {
public:
    // With parport set, base-addr's first field, 888, is 0x378 in decimal, which the check reports
    // as "parport0 at 0x378"; a null systemSettings writes no file, though systemFile still names
    // it.
    Lab(bool parport, bool device, const char* systemSettings) {
        EXPECT_TRUE(dir_.isValid());
        QDir(dir_.path()).mkpath(QStringLiteral("proc"));
        QDir(dir_.path()).mkpath(QStringLiteral("dev"));
        if (parport) {
            QDir(dir_.path()).mkpath(QStringLiteral("proc/parport0"));
            write("proc/parport0/base-addr", "888\t1912\n");
        }
        if (device) write("dev/parport0", "");
        if (systemSettings) write("vantix5.conf", systemSettings);
        settings.systemFile = dir_.filePath(QStringLiteral("vantix5.conf"));
        // The board is always attached to the in-process port; whether the check reaches it is
        // decided per call by check's boardOnPort.
        port.attach(boardlink::Lpt1Address, &vantix);
    }
    int check(bool boardOnPort, int openError, std::string& text) {
        boardlink::NullPort nothing;
        boardlink::RealMachine machine;
        machine.system = std::make_unique<NoPrivileges>();
        auto kernel =
            std::make_unique<DeviceOver>(boardOnPort ? static_cast<boardlink::PortIo&>(port) : nothing);
        kernel->openError = openError;
        machine.kernel = std::move(kernel);
        // The machine reads the temporary tree instead of the real /proc and /dev.
        machine.procDir = (dir_.path() + QStringLiteral("/proc")).toStdString();
        machine.deviceDir = (dir_.path() + QStringLiteral("/dev")).toStdString();
        // A global, like the port backend cleared at the end of the test.
        boardlink::DelayTime = 0;
        std::ostringstream out;
        const int code = bustool::CheckLab(out, machine, settings);
        text = out.str();
        return code;
    }
    boardlink::SettingsSources settings;

private:
    // A file that cannot be created is reported as a test failure, and the write is then attempted
    // anyway.
    void write(const char* name, const char* text) {
        QFile file(dir_.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir dir_;
    board::Board vantix;
    boardlink::InProcessPort port;
};

// Each missing step is told with its fix, and the steps after it are not tried.
TEST(LabCheck, TellsWhatIsMissing) {
    // The cases follow the check's steps in order, kernel, device, access, board and settings,
    // each failing one step further than the last, until the last case passes them all with exit
    // code 0.
    const struct {
        bool parport, device, board;
        int openError;
        const char* settings;
        int code;
        std::vector<const char*> lines;
    } cases[] = {
        {false, false, false, 0, nullptr, 1, {"no   kernel: no parallel port", "sudo modprobe parport_pc"}},
        {true,
         false,
         false,
         0,
         nullptr,
         1,
         {"ok   kernel: parport0 at 0x378", "no   device: no ", "modprobe ppdev"}},
        {true,
         true,
         true,
         EACCES,
         nullptr,
         1,
         {"ok   device:", "(group lp)", "no   access: no permission",
          "sudo adduser alice lp, then log in again"}},
        {true,
         true,
         false,
         0,
         nullptr,
         1,
         {"ok   access: alice may claim", "no   board: no board answers", "read 0x7f",
          "no   settings: the programs drive the virtual board"}},
        {true,
         true,
         true,
         0,
         "io=direct\n",
         0,
         {"ok   board: a board answers", "ok   settings: io = direct (from "}},
    };
    // A fresh Lab per case, so no temporary files carry over from one case to the next.
    for (const auto& c : cases) {
        Lab lab(c.parport, c.device, c.settings);
        std::string text;
        EXPECT_EQ(lab.check(c.board, c.openError, text), c.code) << text;
        for (const char* line : c.lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
        // With no parallel port the device step must not be reported at all, showing that the
        // steps after a failure are skipped.
        if (!c.parport) {
            EXPECT_EQ(text.find("device:"), std::string::npos) << text;
        }
    }
    // Clears the global port backend so later tests do not start with one left installed.
    boardlink::SetPortIo(nullptr);
}

}  // namespace
