// The programs as processes: started where they may have real-time priority, their GUI thread runs
// SCHED_RR with RLIMIT_RTTIME set; started where they may not, it runs SCHED_OTHER and they say
// nothing about it. The tests run as root, so "may not" is made by dropping CAP_SYS_NICE in the
// child before it starts the program.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/platform/platform.h"
#include "tests/common/platform/fakerealtimekit.h"

namespace {

// Twenty seconds in nanoseconds. waitUntilStarted gives the program this long to show that it has
// started.
constexpr std::int64_t kPatienceNs = 20'000'000'000LL;

// This is how the child may turn real-time. CapSysNice keeps root's capability. Rtprio gets
// RLIMIT_RTPRIO 5 but loses the capability. Service loses the capability and asks the fake
// RealtimeKit on a private bus. Nothing loses the capability and has no bus service at all.
enum class Grant { CapSysNice, Rtprio, Service, Nothing };

struct ProcessCase {
    const char* name;
    const char* program;  // LED_DEMO or VANTIX_BOARD
    Grant grant;
    // verbose adds --verbose to the command line. It also makes waitUntilStarted wait for
    // "priority" on stderr instead of the trace or the socket.
    bool verbose;
};

// gtest prints the parameter by its name instead of by its bytes.
void PrintTo(const ProcessCase& c, std::ostream* os) {
    *os << c.name;
}

// A file that cannot be opened comes back as an empty string. waitUntilStarted reads that as "not
// ready yet".
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Exit codes of the child before it becomes the program.
constexpr int kCannotRaiseRtprio = 90;
// This code and kCannotRaiseRtprio are kept apart from 127, the exec failure. Only
// kCannotRaiseRtprio turns into a skip.
constexpr int kCannotDropCap = 91;

// When root runs execv, its permitted set is rebuilt from the inheritable and bounding sets. So
// CAP_SYS_NICE must leave both of them, as well as the effective and permitted sets, or the
// program would get it back. The result of the ambient clear is ignored.
bool DropCapSysNice() {
    if (prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0) != 0) return false;
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    cap_t caps = cap_get_proc();
    if (!caps) return false;
    const cap_value_t nice[] = {CAP_SYS_NICE};
    // The chain stops at the first failing call, and caps is freed on either path.
    bool ok = cap_set_flag(caps, CAP_EFFECTIVE, 1, nice, CAP_CLEAR) == 0 &&
              cap_set_flag(caps, CAP_PERMITTED, 1, nice, CAP_CLEAR) == 0 &&
              cap_set_flag(caps, CAP_INHERITABLE, 1, nice, CAP_CLEAR) == 0 && cap_set_proc(caps) == 0;
    cap_free(caps);
    return ok;
}

// Forks the program as a child and watches what it leaves in dir_. TearDown ends whatever child is
// still running.
class RealtimeProcessTest : public ::testing::TestWithParam<ProcessCase> {
protected:
    // Sends SIGTERM, then polls for up to 5 s. After that it sends SIGKILL and waits blocking.
    // child_ is -1 once waitUntilStarted has reaped the child, so nothing is signalled then.
    void TearDown() override {
        if (child_ > 0) {
            ::kill(child_, SIGTERM);
            int status = 0;
            const std::int64_t deadline = boardlink::MonotonicNs() + 5'000'000'000LL;
            while (::waitpid(child_, &status, WNOHANG) == 0) {
                if (boardlink::MonotonicNs() > deadline) {
                    ::kill(child_, SIGKILL);
                    ::waitpid(child_, &status, 0);
                    break;
                }
                // qWait lets this process handle its Qt events while it waits, which a plain sleep
                // would not.
                QTest::qWait(20);
            }
        }
    }

    // Starts the program in the child, its stderr into a file; the system bus is the private one
    // (or none), so that no RealtimeKit of the machine answers.
    void start(const ProcessCase& c, const QString& systemBus) {
        stderrPath_ = dir_.filePath(QStringLiteral("stderr")).toStdString();
        tracePath_ = dir_.filePath(QStringLiteral("trace")).toStdString();
        // args[0] is also the path given to execv, which does not search PATH. So the program must
        // be named by its path.
        std::vector<std::string> args{c.program};
        if (std::string(c.program) == VANTIX_BOARD)
            args.push_back("--headless");
        else
            args.insert(args.end(), {"--io", "none", "--trace", tracePath_});
        if (c.verbose) args.push_back("--verbose");
        // These are copied into std::string before fork, so the child needs no Qt to use them.
        const std::string runtime = dir_.path().toStdString();
        const std::string bus = systemBus.toStdString();
        child_ = ::fork();
        // If fork fails, child_ is negative and the assertion ends start with a failure.
        ASSERT_GE(child_, 0);
        if (child_ == 0) {
            // Raising RLIMIT_RTPRIO above its hard limit needs CAP_SYS_RESOURCE. The value 5 is
            // the priority expected later for this case.
            if (c.grant == Grant::Rtprio) {
                const rlimit rtprio{5, 5};
                if (setrlimit(RLIMIT_RTPRIO, &rtprio) != 0) _exit(kCannotRaiseRtprio);
            }
            // Every grant except CapSysNice runs without the capability. So Rtprio and Service
            // prove their own paths, and Nothing has no way at all.
            if (c.grant != Grant::CapSysNice && !DropCapSysNice()) _exit(kCannotDropCap);
            // The program's stderr goes to a file, which the parent reads for readiness and for
            // the expectations.
            const int err = ::open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, STDERR_FILENO);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("VANTIX_BOARD_AUTOSTART", "0", 1);
            // The pointers point into args. Those strings outlive execv, and execv needs the
            // closing nullptr.
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            // This line is reached only if execv failed.
            _exit(127);
        }
    }

    // Waits until the program is past its start: it said so (verbose), its trace has begun, or
    // its board's socket is there. False when it ended first; its exit code in exitCode.
    bool waitUntilStarted(const ProcessCase& c) {
        const std::int64_t deadline = boardlink::MonotonicNs() + kPatienceNs;
        while (boardlink::MonotonicNs() < deadline) {
            int status = 0;
            // A reaped child leaves child_ at -1 so TearDown leaves it alone. A death by signal
            // gives exitCode -1.
            if (::waitpid(child_, &status, WNOHANG) == child_) {
                child_ = -1;
                exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return false;
            }
            // A verbose program reports its priority on stderr. The board creates its control
            // socket under XDG_RUNTIME_DIR, which is dir_. The demo starts writing its trace.
            const bool ready = c.verbose ? ReadAll(stderrPath_).find("priority") != std::string::npos
                               : std::string(c.program) == VANTIX_BOARD
                                   ? QFile::exists(dir_.filePath(QStringLiteral("vantix5/board-378.ctl")))
                                   : !ReadAll(tracePath_).empty();
            if (ready) return true;
            QTest::qWait(20);
        }
        // On a timeout, exitCode keeps its old value.
        return false;
    }

    // This directory holds the stderr and trace files, the runtime directory and the unused no-bus
    // path.
    QTemporaryDir dir_;
    pid_t child_ = -1;
    int exitCode = 0;
    std::string stderrPath_, tracePath_;
};

TEST_P(RealtimeProcessTest, RunsItsGuiThreadAsItMay) {
    const ProcessCase& c = GetParam();
    ASSERT_TRUE(dir_.isValid());
    // Only the Nothing cases run without root.
    if (geteuid() != 0 && c.grant != Grant::Nothing)
        GTEST_SKIP() << "granting real-time priority to a child needs root here";
    testing_realtime::PrivateBus bus;
    // No socket is ever made at this path, so connecting fails and no RealtimeKit can answer.
    QString systemBus = QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("no-bus"));
    if (c.grant == Grant::Service) {
        if (!testing_realtime::PrivateBus::available()) GTEST_SKIP() << "dbus-daemon is not installed";
        const QString error = bus.start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(bus.offerService(true));
        bus.service().apply = true;
        systemBus = bus.address();
    }
    start(c, systemBus);
    // Exit 90 means this machine cannot grant RLIMIT_RTPRIO, so the test is skipped. Any other
    // early end or a timeout is a failure, reported with the program's stderr.
    if (!waitUntilStarted(c)) {
        if (exitCode == kCannotRaiseRtprio)
            GTEST_SKIP() << "this machine does not let root raise RLIMIT_RTPRIO (no CAP_SYS_RESOURCE)";
        FAIL() << c.program << " did not start (exit " << exitCode << "): " << ReadAll(stderrPath_);
    }
    // The pid names the main thread, which runs the GUI. SCHED_RESET_ON_FORK is masked off because
    // the program's policy carries it.
    const int policy = sched_getscheduler(child_) & ~SCHED_RESET_ON_FORK;
    sched_param param{};
    sched_getparam(child_, &param);
    const std::string said = ReadAll(stderrPath_);
    const auto rttime = testing_realtime::ReadRttime(child_);
    if (c.grant == Grant::Nothing) {
        EXPECT_EQ(policy, SCHED_OTHER);
        if (c.verbose) {
            EXPECT_NE(said.find("normal priority"), std::string::npos) << said;
        } else {
            EXPECT_EQ(said.find("priority"), std::string::npos) << said;
        }
        return;
    }
    EXPECT_EQ(policy, SCHED_RR) << said;
    // RLIMIT_RTPRIO 5 is below the wished-for 10, so that case gets 5. The capability and the
    // service both give 10.
    EXPECT_EQ(param.sched_priority, c.grant == Grant::Rtprio ? 5 : 10);
    ASSERT_TRUE(rttime.has_value()) << "real-time without RLIMIT_RTTIME";
    // RLIMIT_RTTIME counts microseconds. The soft limit's SIGXCPU must come before the hard
    // limit's SIGKILL.
    EXPECT_LE(rttime->hard, 200'000u);
    EXPECT_LT(rttime->soft, rttime->hard);
    const char* how = c.grant == Grant::CapSysNice ? "(CAP_SYS_NICE)"
                      : c.grant == Grant::Rtprio   ? "(RLIMIT_RTPRIO)"
                                                   : "(RealtimeKit)";
    if (c.verbose) {
        EXPECT_NE(said.find(how), std::string::npos) << said;
    }
}

// There are eight cases, five for the demo and three for the board. The board has no Rtprio case.
// The test names come from the name field.
INSTANTIATE_TEST_SUITE_P(
    Programs, RealtimeProcessTest,
    ::testing::Values(ProcessCase{"DemoWithCapSysNice", LED_DEMO, Grant::CapSysNice, true},
                      ProcessCase{"DemoWithRtprio", LED_DEMO, Grant::Rtprio, true},
                      ProcessCase{"DemoFromRealtimeKit", LED_DEMO, Grant::Service, true},
                      ProcessCase{"DemoWithoutSaysNothing", LED_DEMO, Grant::Nothing, false},
                      ProcessCase{"DemoWithoutVerbose", LED_DEMO, Grant::Nothing, true},
                      ProcessCase{"BoardWithCapSysNice", VANTIX_BOARD, Grant::CapSysNice, true},
                      ProcessCase{"BoardFromRealtimeKit", VANTIX_BOARD, Grant::Service, true},
                      ProcessCase{"BoardWithoutSaysNothing", VANTIX_BOARD, Grant::Nothing, false}),
    [](const ::testing::TestParamInfo<ProcessCase>& info) { return std::string(info.param.name); });

}  // namespace
