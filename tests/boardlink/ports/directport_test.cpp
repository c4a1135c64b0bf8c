#include "boardlink/ports/directport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <vector>

#include "boardlink/bus/bus.h"
#include "boardlink/ports/backends.h"

namespace {

using boardlink::DirectPort;
using boardlink::PortBases;

// The kernel as the backend sees it, with every call written down in order. Each privileged
// call also notes whether the watched file exists at that moment.
class FakeSystem : public boardlink::SystemPorts {
public:
    bool x86 = true;
    int grantError = 0;
    std::vector<std::string> calls;
    QString watchedFile;

    bool portInstructions() const override { return x86; }
    int grant(std::uint16_t first, unsigned count) override {
        char text[32];
        std::snprintf(text, sizeof text, "grant 0x%x %u", first, count);
        privileged(text);
        return grantError;
    }
    int dropToInvokingUser() override {
        privileged("drop user");
        return 0;
    }
    int dropCapabilities() override {
        privileged("drop caps");
        return 0;
    }
    void privileged(const std::string& call) {
        calls.push_back(call + (!watchedFile.isEmpty() && QFile::exists(watchedFile) ? " (file there)" : ""));
    }
    void out(std::uint16_t port, std::uint8_t value) override {
        calls.push_back(boardlink::FormatOut(port, value));
    }
    std::uint8_t in(std::uint16_t port) override {
        calls.push_back(boardlink::FormatIn(port, 0x5A));
        return 0x5A;
    }
};

TEST(DirectPort, GrantsSixRegistersThenDropsPrivileges) {
    FakeSystem system;
    DirectPort port(system, PortBases{0xD010, 0x278});
    EXPECT_EQ(port.open(), "");
    EXPECT_EQ(system.calls,
              (std::vector<std::string>{"grant 0xd010 3", "grant 0x278 3", "drop user", "drop caps"}));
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
    EXPECT_EQ(system.calls,
              (std::vector<std::string>{"out 0xd010 0x0d", "out 0xd012 0x04", "in 0xd011 0x5a"}));
    system.calls.clear();
    for (std::uint16_t outside : {0x37B, 0x377, 0x278, 0x27A, 0x80, 0xD010}) {
        port.out(outside, 0xFF);
        EXPECT_EQ(port.in(outside), 0xFF) << outside;
    }
    EXPECT_TRUE(system.calls.empty()) << "a refused access reached the hardware";
    EXPECT_EQ(port.refused(), 12u);
}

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
        {true, EPERM, "vantix-setup-direct-io enable"},
        {true, ENOSYS, "ENOSYS"},
        {true, EIO, "cannot open I/O ports 0x378-0x37a"},
    };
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

// A parport directory as the kernel has it: base-addr lists the base in decimal, first.
class ParportDir {
public:
    explicit ParportDir(std::vector<const char*> baseAddrs) {
        EXPECT_TRUE(dir_.isValid());
        for (std::size_t i = 0; i < baseAddrs.size(); ++i) {
            const QString sub = QStringLiteral("parport%1").arg(i);
            QDir(dir_.path()).mkpath(sub);
            QFile file(dir_.path() + QLatin1Char('/') + sub + QStringLiteral("/base-addr"));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(baseAddrs[i]);
        }
    }
    std::string path() const { return dir_.path().toStdString(); }

private:
    QTemporaryDir dir_;
};

// Bases are hex with 0x, or auto; anything else is refused with a hint, never guessed.
TEST(PortBases, GoodAndBadValues) {
    const ParportDir pcieCard({"53264\t53256\n"});  // one port, on a card at 0xD010
    const ParportDir onlyLpt2({"632\t1656\n"});     // one port, at 0x278
    const ParportDir twoPorts({"888\t1912\n", "632\t1656\n"});
    const ParportDir none({});
    const struct {
        const ParportDir& proc;
        const char* lpt1;
        const char* lpt2;  // "": not given
        std::optional<std::uint16_t> expect1;
        std::optional<std::uint16_t> expect2;
        const char* error;
    } cases[] = {
        {none, "0x378", "", 0x378, 0x278, ""},
        {none, "0X378", "0x3BC", 0x378, 0x3BC, ""},
        {none, "0xE800", "0x278", 0xE800, 0x278, ""},
        {pcieCard, "auto", "auto", 0xD010, std::nullopt, ""},
        {pcieCard, "auto", "", 0xD010, 0x278, ""},
        {twoPorts, "auto", "auto", 0x378, 0x278, ""},
        {onlyLpt2, "auto", "", 0x278, std::nullopt, ""},  // LPT1 takes the one port; LPT2 stays closed
        {none, "0x278", "", 0x278, std::nullopt, ""},
        {none, "0x27A", "", 0x27A, std::nullopt, ""},
        {onlyLpt2, "auto", "0x278", {}, {}, "LPT1 and LPT2 overlap at 0x278 and 0x278"},
        {none, "0x378", "0x379", {}, {}, "overlap"},
        {none, "888", "", {}, {}, "'888' is not a port base for --lpt1-base: a base is not guessed"},
        {none, "888", "", {}, {}, "or the decimal the kernel lists, which is 0x378"},
        {none, "378", "", {}, {}, "378 could be hex, 0x378, or the decimal the kernel lists, which is 0x17a"},
        {none, "0x378", "632", {}, {}, "'632' is not a port base for --lpt2-base"},
        {none, "d010", "", {}, {}, "write it in hex with 0x (0xd010), or auto"},
        {none, "0xZZ", "", {}, {}, "'0xZZ' is not a port base for --lpt1-base: give a hex address"},
        {none, "0x", "", {}, {}, "is not a port base"},
        {none, "0x0", "", {}, {}, "is not a port base"},
        {none, "0xFFFE", "", {}, {}, "is not a port base"},
        {none, "0x10000", "", {}, {}, "is not a port base"},
        {none, "-0x378", "", {}, {}, "is not a port base"},
        {none, "0x378", "auto2", {}, {}, "'auto2' is not a port base for --lpt2-base"},
        {none, "auto", "", {}, {}, "load the parport_pc module"},
    };
    for (const auto& c : cases) {
        const auto r = boardlink::ResolvePortBases(c.lpt1, c.lpt2, c.proc.path());
        const std::string what = std::string(c.lpt1) + " / " + c.lpt2;
        if (*c.error) {
            EXPECT_FALSE(r.bases) << what;
            EXPECT_NE(r.error.find(c.error), std::string::npos) << what << ": " << r.error;
            EXPECT_EQ(r.error.find('\n'), std::string::npos) << what;
            continue;
        }
        ASSERT_TRUE(r.bases) << what << ": " << r.error;
        EXPECT_EQ(r.bases->lpt1, c.expect1) << what;
        EXPECT_EQ(r.bases->lpt2, c.expect2) << what;
    }
}

// Started through sudo, the program creates its trace file only once it is the invoking user
// again, so that the file is theirs; the trace then begins with where the addresses go.
TEST(DirectBackend, TheTraceFileIsCreatedAfterThePrivilegeDrop) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto system = std::make_unique<FakeSystem>();
    FakeSystem& seen = *system;
    seen.watchedFile = dir.filePath(QStringLiteral("t.log"));
    boardlink::DemoOptions options;
    options.io = QStringLiteral("direct");
    options.traceFile = seen.watchedFile;
    std::string error;
    auto backend = boardlink::OpenBackend(options, error, std::move(system));
    ASSERT_TRUE(backend) << error;
    EXPECT_EQ(seen.calls,
              (std::vector<std::string>{"grant 0x378 3", "grant 0x278 3", "drop user", "drop caps"}));
    EXPECT_TRUE(QFile::exists(seen.watchedFile));
    backend.reset();
    std::ifstream trace(seen.watchedFile.toStdString());
    std::string first;
    std::getline(trace, first);
    EXPECT_EQ(first, "# direct I/O, 0x378 -> 0x378, 0x278 -> 0x278");
}

// A port direct I/O left closed is told apart (vantix-bus refuses to run on it); other backends
// reach both ports.
TEST(DirectBackend, KnowsWhichPortsAreOpen) {
    const struct {
        const char* io;
        const char* lpt1;
        bool lpt1Open;
        bool lpt2Open;
    } cases[] = {
        {"direct", "0x378", true, true},
        {"direct", "0x278", true, false},  // LPT1 sits where LPT2 would
        {"none", "0x278", true, true},
    };
    for (const auto& c : cases) {
        boardlink::DemoOptions options;
        options.io = QString::fromLatin1(c.io);
        options.lpt1Base = QString::fromLatin1(c.lpt1);
        std::string error;
        auto backend = boardlink::OpenBackend(options, error, std::make_unique<FakeSystem>());
        ASSERT_TRUE(backend) << error;
        EXPECT_EQ(backend->portOpen(boardlink::Lpt1Address), c.lpt1Open) << c.io << ' ' << c.lpt1;
        EXPECT_EQ(backend->portOpen(boardlink::Lpt2Address), c.lpt2Open) << c.io << ' ' << c.lpt1;
    }
}

}  // namespace
