/*
 * Checks DirectPort against a fake system. open() grants three registers at each configured base,
 * then drops to the invoking user and drops capabilities. After that, accesses to the program's
 * addresses 0x378..0x37A and 0x278..0x27A are moved to the matching real base, and every other
 * access is refused. FakeSystem records each call as text, so tests compare whole ordered
 * sequences. ResolvePortBases turns the two option texts into bases, reading parport entries under
 * the given directory for "auto".
 */
#include "directport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <vector>

#include "bus.h"

namespace {

using boardlink::DirectPort;
using boardlink::PortBases;

// The kernel as the backend sees it, with every call written down in order.
class FakeSystem : public boardlink::SystemPorts {
public:
    // Sets the portInstructions answer and the value every grant returns, so one fake covers all
    // the failure cases.
    bool x86 = true;
    int grantError = 0;
    std::vector<std::string> calls;

    bool portInstructions() const override { return x86; }
    int grant(std::uint16_t first, unsigned count) override {
        char text[32];
        std::snprintf(text, sizeof text, "grant 0x%x %u", first, count);
        calls.push_back(text);
        return grantError;
    }
    int dropToInvokingUser() override {
        calls.push_back("drop user");
        return 0;
    }
    int dropCapabilities() override {
        calls.push_back("drop caps");
        return 0;
    }
    void out(std::uint16_t port, std::uint8_t value) override { calls.push_back(boardlink::FormatOut(port, value)); }
    std::uint8_t in(std::uint16_t port) override {
        calls.push_back(boardlink::FormatIn(port, 0x5A));
        return 0x5A;
    }
};

TEST(DirectPort, GrantsSixRegistersThenDropsPrivileges) {
    FakeSystem system;
    // Two bases of three registers each make six, granted before both privilege drops, with the
    // user drop first.
    DirectPort port(system, PortBases{0xD010, 0x278});
    EXPECT_EQ(port.open(), "");
    EXPECT_EQ(system.calls, (std::vector<std::string>{"grant 0xd010 3", "grant 0x278 3", "drop user", "drop caps"}));
    EXPECT_EQ(port.describeMapping(), "0x378 -> 0xd010, 0x278 -> 0x278");
}

TEST(DirectPort, MapsTheProgramsAddressesAndRefusesTheRest) {
    FakeSystem system;
    DirectPort port(system, PortBases{0xD010, std::nullopt});
    ASSERT_EQ(port.open(), "");
    system.calls.clear();
    port.out(0x378, 0x0D);
    port.out(0x37A, 0x04);
    EXPECT_EQ(port.in(0x379), 0x5A);
    // Offsets are kept: 0x37A goes to 0xD012 and 0x379 to 0xD011.
    EXPECT_EQ(system.calls, (std::vector<std::string>{"out 0xd010 0x0d", "out 0xd012 0x04", "in 0xd011 0x5a"}));
    system.calls.clear();
    // Refused addresses here: just outside the LPT1 range, LPT2 with no base, an unrelated port,
    // and the real base itself. Out sends nothing and in returns 0xFF. Each of the six addresses
    // counts twice, giving 12.
    for (std::uint16_t outside : {0x37B, 0x377, 0x278, 0x27A, 0x80, 0xD010}) {
        port.out(outside, 0xFF);
        EXPECT_EQ(port.in(outside), 0xFF) << outside;
    }
    EXPECT_TRUE(system.calls.empty()) << "a refused access reached the hardware";
    EXPECT_EQ(port.refused(), 12u);
}

// Before open() grants anything, reads give 0xFF and no call reaches the system.
TEST(DirectPort, NothingIsTouchedBeforeTheGrant) {
    FakeSystem system;
    DirectPort port(system, PortBases{0x378, 0x278});
    port.out(0x378, 0x01);
    EXPECT_EQ(port.in(0x379), 0xFF);
    EXPECT_TRUE(system.calls.empty());
}

TEST(DirectPort, ErrorsNameTheCauseAndTheFix) {
    const struct {
        bool x86;
        int error;
        const char* expected;
    } cases[] = {
        {false, 0, "needs an x86 PC"},
        {true, EPERM, "setcap cap_sys_rawio+ep"},
        {true, ENOSYS, "ENOSYS"},
        {true, EIO, "cannot open I/O ports 0x378-0x37a"},
    };
    // On a non-x86 machine no call is made at all. A failing grant ends open() after that first
    // grant, so x86 cases show exactly one call, and the later out reaches nothing.
    for (const auto& c : cases) {
        FakeSystem system;
        system.x86 = c.x86;
        system.grantError = c.error;
        DirectPort port(system, PortBases{0x378, 0x278});
        const std::string message = port.open();
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
        // A failed grant drops nothing and leaves the port closed.
        for (const auto& call : system.calls) EXPECT_EQ(call.rfind("grant", 0), 0u) << call;
        port.out(0x378, 0);
        EXPECT_EQ(system.calls.size(), c.x86 ? 1u : 0u);
    }
}

TEST(PortBases, HexAndAuto) {
    QTemporaryDir proc;
    ASSERT_TRUE(proc.isValid());
    QDir(proc.path()).mkpath(QStringLiteral("parport0"));
    QFile file(proc.path() + QStringLiteral("/parport0/base-addr"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("53264\t53256\n");  // a PCIe card at 0xD010
    file.close();
    const std::string dir = proc.path().toStdString();

    // auto takes the first number from parport0's base-addr. Without a parport1 directory, LPT2
    // gets no base.
    auto r = boardlink::ResolvePortBases("auto", "auto", dir);
    ASSERT_TRUE(r.bases) << r.error;
    EXPECT_EQ(r.bases->lpt1, 0xD010);
    EXPECT_FALSE(r.bases->lpt2) << "no parport1: LPT2 stays closed";

    // A base without 0x, such as 278, is still read as hex.
    r = boardlink::ResolvePortBases("0xE800", "278", dir);
    ASSERT_TRUE(r.bases);
    EXPECT_EQ(r.bases->lpt1, 0xE800);
    EXPECT_EQ(r.bases->lpt2, 0x278);

    const struct {
        const char* lpt1;
        const char* lpt2;
        const char* expected;
    } failures[] = {
        {"0x378", "auto2", "'auto2' is not a port base for --lpt2-base"},
        {"0xZZ", "0x278", "'0xZZ' is not a port base for --lpt1-base"},
        {"0xFFFE", "0x278", "is not a port base"},
        {"0x378", "0x379", "overlap"},
    };
    // Garbage text and 0xFFFE are refused with the option's name in the error, and so are bases
    // whose three registers overlap.
    for (const auto& f : failures) {
        r = boardlink::ResolvePortBases(f.lpt1, f.lpt2, dir);
        EXPECT_FALSE(r.bases);
        EXPECT_NE(r.error.find(f.expected), std::string::npos) << r.error;
    }
    // With no parport tree, auto fails with a hint about the kernel module.
    r = boardlink::ResolvePortBases("auto", "0x278", dir + "/nowhere");
    EXPECT_NE(r.error.find("load the parport_pc module"), std::string::npos) << r.error;
}

}  // namespace
