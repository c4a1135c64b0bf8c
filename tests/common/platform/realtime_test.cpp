/*
 * Tests how the GUI thread's real-time policy is chosen and obtained. PlanRealtime is checked as a
 * pure function: it takes the exact-timing flag, the process's capability and limits, and the
 * service's limits if there is one, and returns a way, a priority, RLIMIT_RTTIME values and any
 * raise of RLIMIT_RTPRIO, or a reason for none. RequestRealtime is then run against a fake
 * RealtimeKit on a private D-Bus. The process poses as unprivileged, so the service path is the
 * only way. Last, where the process really may turn real-time, death-test children check that
 * RLIMIT_RTTIME's SIGXCPU demotes the thread and that forked children start on SCHED_OTHER.
 */
#include "common/platform/realtime.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/capability.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <thread>

#include <optional>
#include <string>

#include "common/platform/platform.h"
#include "tests/common/platform/fakerealtimekit.h"

namespace {

using boardlink::kUnlimited;
using boardlink::PlanRealtime;
using boardlink::RealtimeAbilities;
using boardlink::RealtimeKitLimits;
using boardlink::RealtimePlan;
using Way = RealtimePlan::Way;

// priority, the RLIMIT_RTTIME values and rtprioSoft are compared only when way is not None. why is
// compared only when it is None.
struct PlanCase {
    const char* name;
    bool exactTiming;
    RealtimeAbilities abilities;
    std::optional<RealtimeKitLimits> service;
    Way way;
    int priority;
    // An expected rtprioSoft of 0 means the soft RLIMIT_RTPRIO is left alone. Otherwise it is the
    // value the soft limit is raised to. For example, Rtprio(0, 50) gives 10 and Rtprio(1, 4)
    // gives 4.
    std::uint64_t rttimeSoft, rttimeHard, rtprioSoft;
    const char* why;  // part of the reason, for Way::None
};

void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

// The fields run capability, RLIMIT_RTPRIO soft and hard, then RLIMIT_RTTIME soft and hard. Cap
// has the capability, RLIMIT_RTPRIO 0 and no RLIMIT_RTTIME.
RealtimeAbilities Cap() {
    return {true, 0, 0, kUnlimited, kUnlimited};
}
RealtimeAbilities Rtprio(std::uint64_t soft, std::uint64_t hard) {
    return {false, soft, hard, kUnlimited, kUnlimited};
}
RealtimeAbilities Nothing() {
    return {};
}
RealtimeAbilities CapWithRttime(std::uint64_t soft, std::uint64_t hard) {
    return {true, 0, 0, soft, hard};
}
// Allows at most priority 20 and at most 200000 µs of RLIMIT_RTTIME.
const RealtimeKitLimits kStockService{20, 200'000};

class PlanRealtimeTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanRealtimeTest, AsksForWhatTheProcessMayHave) {
    const PlanCase& c = GetParam();
    const RealtimePlan plan = PlanRealtime(c.exactTiming, c.abilities, c.service);
    EXPECT_EQ(plan.way, c.way);
    // A refusal is checked only by a part of its reason, so the wording around it may change.
    if (c.way == Way::None) {
        EXPECT_NE(plan.why.find(c.why), std::string::npos) << plan.why;
        return;
    }
    EXPECT_EQ(plan.priority, c.priority);
    EXPECT_EQ(plan.rttimeSoft, c.rttimeSoft);
    EXPECT_EQ(plan.rttimeHard, c.rttimeHard);
    EXPECT_EQ(plan.rtprioSoft, c.rtprioSoft);
}

// The wish is priority 10 with RLIMIT_RTTIME 100000/200000. Lower limits cut it down.
// RLIMIT_RTPRIO 5 gives 5, and a service maximum of 3 gives 3. A service rttime of 50000 gives
// hard 50000 and soft 25000, half of it. A process hard of 80000 keeps its own 30000/80000. A hard
// limit of 30000 is too low even though a service exists. A service allowing 10000 or -1 is too
// short. Priority 1 still counts as real-time.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanRealtimeTest,
    ::testing::Values(
        PlanCase{"ExactTimingNeverRealtime", true, Cap(), kStockService, Way::None, 0, 0, 0, 0,
                 "--exact-timing"},
        PlanCase{"CapSysNice", false, Cap(), std::nullopt, Way::Direct, 10, 100'000, 200'000, 0, ""},
        PlanCase{"CapSysNiceBeforeTheService", false, Cap(), kStockService, Way::Direct, 10, 100'000, 200'000,
                 0, ""},
        PlanCase{"CapSysNiceLeavesRtprioAlone",
                 false,
                 {true, 2, 2, kUnlimited, kUnlimited},
                 std::nullopt,
                 Way::Direct,
                 10,
                 100'000,
                 200'000,
                 0,
                 ""},
        // limits.d gives the audio group "- rtprio 95": soft and hard alike.
        PlanCase{"RtprioFromLimitsD", false, Rtprio(95, 95), std::nullopt, Way::Direct, 10, 100'000, 200'000,
                 0, ""},
        PlanCase{"RtprioBelowTheWish", false, Rtprio(5, 5), std::nullopt, Way::Direct, 5, 100'000, 200'000, 0,
                 ""},
        PlanCase{"RtprioOnlyHardRaisesSoft", false, Rtprio(0, 50), std::nullopt, Way::Direct, 10, 100'000,
                 200'000, 10, ""},
        // 1 is the lowest real-time priority, and a priority all the same.
        PlanCase{"RtprioOfOne", false, Rtprio(1, 1), std::nullopt, Way::Direct, 1, 100'000, 200'000, 0, ""},
        PlanCase{"RtprioOfOneOnlyHard", false, Rtprio(0, 1), std::nullopt, Way::Direct, 1, 100'000, 200'000,
                 1, ""},
        PlanCase{"RtprioSoftRaisedToTheHard", false, Rtprio(1, 4), std::nullopt, Way::Direct, 4, 100'000,
                 200'000, 4, ""},
        PlanCase{"RttimeAlreadyLower", false, CapWithRttime(30'000, 80'000), std::nullopt, Way::Direct, 10,
                 30'000, 80'000, 0, ""},
        PlanCase{"RttimeTooLowForAnything", false, CapWithRttime(kUnlimited, 30'000), kStockService,
                 Way::None, 0, 0, 0, 0, "RLIMIT_RTTIME"},
        PlanCase{"Service", false, Nothing(), kStockService, Way::Service, 10, 100'000, 200'000, 0, ""},
        PlanCase{"ServiceAllowsLess", false, Nothing(), RealtimeKitLimits{3, 200'000}, Way::Service, 3,
                 100'000, 200'000, 0, ""},
        PlanCase{"ServiceShorterRttime", false, Nothing(), RealtimeKitLimits{20, 50'000}, Way::Service, 10,
                 25'000, 50'000, 0, ""},
        PlanCase{"ServiceGrantsNothing", false, Nothing(), RealtimeKitLimits{0, 200'000}, Way::None, 0, 0, 0,
                 0, "grants no"},
        PlanCase{"ServiceRttimeTooShort", false, Nothing(), RealtimeKitLimits{20, 10'000}, Way::None, 0, 0, 0,
                 0, "too short"},
        PlanCase{"ServiceNegativeRttime", false, Nothing(), RealtimeKitLimits{20, -1}, Way::None, 0, 0, 0, 0,
                 "too short"},
        PlanCase{"NoWayAtAll", false, Nothing(), std::nullopt, Way::None, 0, 0, 0, 0, "no RealtimeKit"}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

// RequestRealtime against the fake service on a private bus, as a process that may not do it
// itself: the service is asked, with RLIMIT_RTTIME set before the call.
class RealtimeKitTest : public ::testing::Test {
protected:
    // There is one bus for the whole suite. Without dbus-daemon, bus_ stays null and every test
    // skips. A start error is kept so each test can report it.
    static void SetUpTestSuite() {
        if (!testing_realtime::PrivateBus::available()) return;
        bus_ = new testing_realtime::PrivateBus;
        startError_ = new QString(bus_->start());
    }
    static void TearDownTestSuite() {
        delete bus_;
        bus_ = nullptr;
        delete startError_;
        startError_ = nullptr;
    }
    // Each test starts with the service offered and its limits back at their defaults, whatever
    // the test before it changed.
    void SetUp() override {
        if (!bus_) GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(startError_->isEmpty()) << startError_->toStdString();
        ASSERT_TRUE(bus_->offerService(true));
        service().maxPriority = 20;
        service().rttimeMax = 200'000;
        service().refuseAll = false;
    }
    // Withdrawing the service after each test means the next SetUp offers it afresh.
    void TearDown() override {
        if (bus_) bus_->offerService(false);
    }

    testing_realtime::FakeRealtimeKit& service() { return bus_->service(); }
    // This process as one without RLIMIT_RTPRIO and CAP_SYS_NICE, with its real RLIMIT_RTTIME.
    static RealtimeAbilities Unprivileged() {
        RealtimeAbilities abilities = boardlink::ReadRealtimeAbilities();
        abilities.capSysNice = false;
        abilities.rtprioSoft = abilities.rtprioHard = 0;
        return abilities;
    }
    // The connector counts its calls before it hands out the private bus's client. That count is
    // how ExactTimingDoesNotEvenConnect sees that no connection was tried.
    boardlink::RealtimeOutcome request(bool exactTiming = false) {
        connected_ = 0;
        return boardlink::RequestRealtime(exactTiming, Unprivileged(), [this] {
            ++connected_;
            return bus_->client();
        });
    }

    // These are pointers so the bus and its error live from SetUpTestSuite to TearDownTestSuite,
    // across every test.
    static testing_realtime::PrivateBus* bus_;
    static QString* startError_;
    int connected_ = 0;
};
testing_realtime::PrivateBus* RealtimeKitTest::bus_ = nullptr;
QString* RealtimeKitTest::startError_ = nullptr;

TEST_F(RealtimeKitTest, AsksForThisThreadWithTheGuardAlreadySet) {
    // RLIMIT_RTTIME can only go down: what a test before this one left is the ceiling.
    const std::uint64_t ceiling = std::min<std::uint64_t>(200'000, Unprivileged().rttimeHard);
    // Run first with RLIMIT_RTTIME unlimited, the ceiling is 200000, so the service should see
    // 100000/200000. After TakesTheServicesLimits it is at most 60000.
    const boardlink::RealtimeOutcome outcome = request();
    ASSERT_TRUE(outcome.obtained) << outcome.how;
    EXPECT_EQ(outcome.priority, 10);
    EXPECT_NE(outcome.describe().find("RealtimeKit"), std::string::npos) << outcome.describe();
    const auto call = service().lastCall();
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->process, static_cast<std::uint64_t>(getpid()));
    // The request is for the calling thread, so the service is given its kernel thread id and not
    // the pid.
    EXPECT_EQ(call->thread, static_cast<std::uint64_t>(gettid()));
    EXPECT_EQ(call->priority, 10u);
    // RLIMIT_RTTIME must already be set when the service is called. Otherwise a runaway thread
    // would have no limit at all between the grant and the setting of it.
    ASSERT_TRUE(call->rttime.has_value()) << "RLIMIT_RTTIME was unlimited when the service was asked";
    EXPECT_EQ(call->rttime->hard, ceiling);
    EXPECT_EQ(call->rttime->soft, ceiling / 2);
}

TEST_F(RealtimeKitTest, TakesTheServicesLimits) {
    service().maxPriority = 4;
    service().rttimeMax = 60'000;
    const boardlink::RealtimeOutcome outcome = request();
    ASSERT_TRUE(outcome.obtained) << outcome.how;
    // Priority 4 is the service's maximum, below the wished-for 10.
    EXPECT_EQ(outcome.priority, 4);
    const auto call = service().lastCall();
    ASSERT_TRUE(call && call->rttime);
    EXPECT_EQ(call->priority, 4u);
    EXPECT_LE(call->rttime->hard, 60'000u);
}

TEST_F(RealtimeKitTest, ARefusalLeavesTheNormalPolicyAndSaysWhy) {
    service().refuseAll = true;
    const boardlink::RealtimeOutcome outcome = request();
    EXPECT_FALSE(outcome.obtained);
    EXPECT_NE(outcome.how.find("RealtimeKit refused"), std::string::npos) << outcome.how;
    EXPECT_NE(outcome.how.find("Operation not permitted"), std::string::npos) << outcome.how;
    // After a refusal, the calling thread is still on the normal policy.
    EXPECT_EQ(sched_getscheduler(0) & ~SCHED_RESET_ON_FORK, SCHED_OTHER);
}

TEST_F(RealtimeKitTest, AServiceThatGrantsNothingIsNotAsked) {
    service().maxPriority = 0;
    const auto before = service().lastCall();
    const boardlink::RealtimeOutcome outcome = request();
    EXPECT_FALSE(outcome.obtained);
    EXPECT_NE(outcome.how.find("grants no"), std::string::npos) << outcome.how;
    const auto after = service().lastCall();
    // Only whether a call was recorded is compared. With maxPriority 0, the plan gives up before
    // it asks.
    EXPECT_EQ(before.has_value(), after.has_value());
}

TEST_F(RealtimeKitTest, NoServiceOnTheBus) {
    ASSERT_TRUE(bus_->offerService(false));
    const boardlink::RealtimeOutcome outcome = request();
    EXPECT_FALSE(outcome.obtained);
    EXPECT_NE(outcome.how.find("no RealtimeKit"), std::string::npos) << outcome.how;
}

TEST_F(RealtimeKitTest, ExactTimingDoesNotEvenConnect) {
    const boardlink::RealtimeOutcome outcome = request(true);
    EXPECT_FALSE(outcome.obtained);
    EXPECT_EQ(connected_, 0);
}

// The connector reaches a bus path that does not exist, so the outcome is the no-bus reason and
// not a RealtimeKit one.
TEST(RealtimeRequest, NoBusAtAll) {
    RealtimeAbilities abilities = boardlink::ReadRealtimeAbilities();
    abilities.capSysNice = false;
    abilities.rtprioSoft = abilities.rtprioHard = 0;
    const boardlink::RealtimeOutcome outcome = boardlink::RequestRealtime(false, abilities, [] {
        return QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                             QStringLiteral("nowhere"));
    });
    EXPECT_FALSE(outcome.obtained);
    EXPECT_NE(outcome.how.find("no system bus"), std::string::npos) << outcome.how;
}

// The guard: a real-time thread that stops sleeping is back on the normal policy once it has run
// for RLIMIT_RTTIME's soft limit, and the process lives on. In a child process, as it changes
// the thread's policy and the process's limits.
// In a child process: the calling thread turns real-time the direct way, or the child ends with 2.
void BecomeRealtimeOrExit(const RealtimeAbilities& abilities) {
    const boardlink::RealtimeOutcome outcome =
        boardlink::RequestRealtime(false, abilities, [] { return QDBusConnection(QString()); });
    if (outcome.obtained) return;
    std::fprintf(stderr, "not real-time: %s\n", outcome.how.c_str());
    std::_Exit(2);
}

// The guard's tests run where the process may turn real-time, each in a child process.
class RealtimeGuard : public ::testing::Test {
protected:
    // Without the capability and with a hard RLIMIT_RTPRIO of 0, the direct way is impossible and
    // the guard cannot be tested. The threadsafe style runs each death test's child from a fresh
    // start of the test binary.
    void SetUp() override {
        if (!abilities.capSysNice && abilities.rtprioHard == 0)
            GTEST_SKIP() << "this process may not run real-time (no CAP_SYS_NICE, RLIMIT_RTPRIO 0)";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
    // The abilities are read again for each test, when the fixture is made.
    const RealtimeAbilities abilities = boardlink::ReadRealtimeAbilities();
};

// When planned from an unlimited limit, the soft RLIMIT_RTTIME is 100000 µs of CPU. That is
// reached long before the 10 s give-up. Exit 3 means the thread was still SCHED_RR.
TEST_F(RealtimeGuard, AThreadThatNeverSleepsIsDemoted) {
    EXPECT_EXIT(
        {
            BecomeRealtimeOrExit(abilities);
            // Busy, never sleeping, for at most ten seconds of the clock.
            const std::int64_t giveUp = boardlink::MonotonicNs() + 10'000'000'000LL;
            while ((sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) == SCHED_RR &&
                   boardlink::MonotonicNs() < giveUp) {
            }
            std::_Exit((sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) == SCHED_OTHER ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// The real-time policy is not inherited: a process the thread starts (the board a program starts)
// runs on the normal policy.
TEST_F(RealtimeGuard, ChildrenStartOnTheNormalPolicy) {
    // First it checks that the given policy carries SCHED_RESET_ON_FORK. The child's policy is
    // compared unmasked because the flag is reset in it as well. Exit codes 3 to 6 tell the
    // failures apart.
    EXPECT_EXIT(
        {
            BecomeRealtimeOrExit(abilities);
            if ((sched_getscheduler(0) & SCHED_RESET_ON_FORK) == 0) std::_Exit(3);
            const pid_t child = fork();
            if (child == 0) std::_Exit(sched_getscheduler(0) == SCHED_OTHER ? 0 : 4);
            int status = 0;
            if (child < 0 || waitpid(child, &status, 0) != child) std::_Exit(5);
            std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 6);
        },
        ::testing::ExitedWithCode(0), "");
}

// SIGXCPU goes to the process: whichever thread runs the handler, the real-time one is demoted,
// also once the process has given up the privilege that made it real-time (the policy it was
// given keeps SCHED_RESET_ON_FORK, and without privilege the kernel refuses to drop that flag).
TEST_F(RealtimeGuard, AnotherThreadDemotesItAfterThePrivilegesAreGone) {
    // cap_init gives an empty set, so cap_set_proc drops every capability, or the child exits with
    // 4. The signal is sent to the other thread, so the handler runs away from the real-time one.
    // Then the main thread's policy is checked.
    EXPECT_EXIT(
        {
            BecomeRealtimeOrExit(abilities);
            cap_t none = cap_init();
            if (cap_set_proc(none) != 0) std::_Exit(4);
            cap_free(none);
            std::thread other([] { pthread_kill(pthread_self(), SIGXCPU); });
            other.join();
            std::_Exit((sched_getscheduler(0) & ~SCHED_RESET_ON_FORK) == SCHED_OTHER ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
