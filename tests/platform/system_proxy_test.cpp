// The system proxy service over the recording runner, and the manager's update chain.

#include <gtest/gtest.h>

#include <memory>

#include "fake_process_runner.h"
#include "log_capture.h"
#include "platform/linux/linux_system_proxy.h"
#include "platform/macos/macos_system_proxy.h"
#include "platform/proxy_update_chain.h"
#include "run_task.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using namespace std::chrono_literals;
using test::FakeProcessRunner;
using test::LogCapture;
using test::runTask;
using Call = FakeProcessRunner::Call;

namespace {

const QString kTool = QStringLiteral("/usr/sbin/networksetup");
// The spaces and the slash are deliberate: the name has to travel as one argument, cut nowhere.
const QString kUsb = QStringLiteral("USB 10/100 LAN");
const QString kWifi = QStringLiteral("Wi-Fi");

// What the tool prints: its heading, a disabled service, blank lines and stray blanks.
const QString kListing = QStringLiteral(
    "An asterisk (*) denotes that a network service is disabled.\n"
    "USB 10/100 LAN\n"
    "*Bluetooth PAN\n"
    "\n"
    "  Wi-Fi  \n");

Call listing() {
    return {kTool, {"-listallnetworkservices"}};
}

// The seven commands for one service, in the order the proxy must issue them: each of the three
// proxy kinds gets its address before it is switched on, and the bypass domains come last.
QList<Call> startCalls(const QString& s, const QString& port, const QStringList& bypass) {
    return {
        {kTool, {"-setwebproxy", s, "127.0.0.1", port}},
        {kTool, {"-setwebproxystate", s, "on"}},
        {kTool, {"-setsecurewebproxy", s, "127.0.0.1", port}},
        {kTool, {"-setsecurewebproxystate", s, "on"}},
        {kTool, {"-setsocksfirewallproxy", s, "127.0.0.1", port}},
        {kTool, {"-setsocksfirewallproxystate", s, "on"}},
        {kTool, QStringList{"-setproxybypassdomains", s} + bypass},
    };
}

// Stopping switches off automatic configuration as well as the three kinds that starting sets. The
// word Empty is the tool's own way to clear the bypass list.
QList<Call> stopCalls(const QString& s) {
    return {
        {kTool, {"-setautoproxystate", s, "off"}},
        {kTool, {"-setwebproxystate", s, "off"}},
        {kTool, {"-setsecurewebproxystate", s, "off"}},
        {kTool, {"-setsocksfirewallproxystate", s, "off"}},
        {kTool, {"-setproxybypassdomains", s, "Empty"}},
    };
}

// A full start is one listing, then all commands of the first service, then all of the second,
// which makes 1 + 7 + 7 = 15 calls. The service marked with an asterisk gets none.
QList<Call> started(const QString& port, const QStringList& bypass) {
    return QList<Call>{listing()} + startCalls(kUsb, port, bypass) +
           startCalls(kWifi, port, bypass);
}

// A full stop is 1 + 5 + 5 = 11 calls.
QList<Call> stopped() {
    return QList<Call>{listing()} + stopCalls(kUsb) + stopCalls(kWifi);
}

// The tool answers the listing with kListing and every other command with exit 0, except the
// one failAt names, which exits with 1 (or cannot be started when throwAtFail).
struct SystemProxyTest : ::testing::Test {
    test::VirtualScheduler clock;
    std::shared_ptr<FakeProcessRunner> runner = std::make_shared<FakeProcessRunner>();
    // Shares the runner with the fixture, so each command it issues is recorded there. The runner
    // is declared first because this initializer uses it.
    MacosSystemProxy proxy{runner};
    int listingExit = 0;
    std::optional<Call> failAt;
    bool throwAtFail = false;

    SystemProxyTest() {
        // The handler reads the fixture's fields at the time of each call, so a test can change
        // them after construction.
        runner->setHandler([this](const Call& call) {
            if (call == listing())
                return ProcessResult{listingExit, kListing, {}};
            // The whole call is compared, arguments included, so a failure can be aimed at one
            // service and leave the same command for the other alone.
            if (failAt && call == *failAt) {
                if (throwAtFail)
                    throw ProcessStartError(call.program, QStringLiteral("not executable"));
                return ProcessResult{1, {}, QStringLiteral("** Error")};
            }
            return ProcessResult{0, {}, {}};
        });
    }
};

TEST_F(SystemProxyTest, EveryEnabledServiceGetsTheFullCommandList) {
    const struct {
        const char* name;
        bool start;
        QStringList bypass;
        QList<Call> expected;
    } cases[] = {
        {"start, two bypass domains",
         true,
         {"localhost", "*.local"},
         started("7890", {"localhost", "*.local"})},
        {"start, no bypass domains", true, {}, started("7890", {"Empty"})},
        {"stop", false, {}, stopped()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The runner keeps recording across the cases, so each one starts from an empty list.
        runner->clear();
        const bool done =
            c.start ? runTask(proxy.startProxy(7890, c.bypass)) : runTask(proxy.stopProxy());
        EXPECT_TRUE(done);
        EXPECT_EQ(runner->calls(), c.expected);
    }
}

TEST_F(SystemProxyTest, FirstFailingCommandEndsTheRunWithFalse) {
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "cannot be started" : "exit code 1");
        runner->clear();
        throwAtFail = throws;
        // The first command of the second service.
        failAt = Call{kTool, {"-setwebproxy", kWifi, "127.0.0.1", "7890"}};
        EXPECT_FALSE(runTask(proxy.startProxy(7890, {"localhost"})));
        // One listing, seven commands for the first service and the failing one make nine calls.
        // Nothing follows the failure, and what was already set for the first service is not
        // undone.
        const QList<Call> expected =
            QList<Call>{listing()} + startCalls(kUsb, "7890", {"localhost"}) + QList<Call>{*failAt};
        EXPECT_EQ(runner->calls(), expected);
    }
}

TEST_F(SystemProxyTest, FailedListingRunsNothingElseAndReportsFalse) {
    listingExit = 1;
    EXPECT_FALSE(runTask(proxy.startProxy(7890, {})));
    EXPECT_FALSE(runTask(proxy.stopProxy()));
    // Each call asks for the listing anew; the failed one is not remembered.
    EXPECT_EQ(runner->calls(), (QList<Call>{listing(), listing()}));
}

TEST_F(SystemProxyTest, ListingThatCannotStartFailsTheCall) {
    runner->setHandler([](const Call& call) -> ProcessResult {
        throw ProcessStartError(call.program, QStringLiteral("missing"));
    });
    // A listing that exits with an error gives false, but one that cannot be started lets the
    // exception reach the caller.
    EXPECT_THROW(runTask(proxy.stopProxy()), ProcessStartError);
}

TEST_F(SystemProxyTest, ACallWaitsForTheOneBeforeIt) {
    // Each command takes a while, so calls that did not wait for each other would interleave.
    runner->setDelay(1ms);
    // Both calls are made before the clock moves, so the second arrives while the first is still
    // busy.
    QCoro::Task<bool> start = proxy.startProxy(7890, {});
    QCoro::Task<bool> stop = proxy.stopProxy();
    EXPECT_TRUE(runTask(std::move(start), &clock));
    EXPECT_TRUE(runTask(std::move(stop), &clock));
    // All 15 calls of the start come before the first of the stop, with no mixing.
    EXPECT_EQ(runner->calls(), started("7890", {"Empty"}) + stopped());
}

TEST(LinuxSystemProxyTest, ChangesNothingAndSaysOnceThatItCannotStart) {
    LogCapture log;
    LinuxSystemProxy proxy;
    // Stopping counts as success, since there is nothing to undo on this platform.
    EXPECT_TRUE(runTask(proxy.stopProxy()));
    EXPECT_FALSE(runTask(proxy.startProxy(7890, {"localhost"})));
    EXPECT_FALSE(runTask(proxy.startProxy(7891, {})));
    // Two failed starts, with different ports, leave a single warning.
    EXPECT_EQ(log.at(LogLevel::warning),
              QStringList{"The system proxy cannot be set on this platform"});
}

// Adds the update chain on top of the real proxy and fake runner, so its effects are seen as
// recorded commands.
struct ProxyManagerStateTest : SystemProxyTest {
    LogCapture log;
    ProxyManagerState state{proxy};

    // A state that asks for a running proxy: both flags are set, and only port and bypass list
    // vary.
    static ProxyState on(qint64 port, QStringList bypass = {}) {
        return ProxyState{true, true, std::move(bypass), port};
    }
};

TEST_F(ProxyManagerStateTest, StartsOnlyWhenStartedWithTheSettingOn) {
    const struct {
        bool isStart;
        bool systemProxy;
        bool starts;
    } cases[] = {
        {false, false, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.isStart << c.systemProxy);
        runner->clear();
        // A fresh state: its first value always acts.
        ProxyManagerState fresh(proxy);
        // With no delay set, the runner answers at once, so the whole update has finished when
        // this call returns.
        fresh._scheduleUpdateProxy(ProxyState{c.isStart, c.systemProxy, {"a.example"}, 7890});
        // Both flags are needed for a start. The other three combinations run the full stop, even
        // though nothing was started before.
        EXPECT_EQ(runner->calls(), c.starts ? started("7890", {"a.example"}) : stopped());
    }
}

TEST_F(ProxyManagerStateTest, QuickChangesRunOneAfterTheOtherInOrder) {
    // Commands to the tool now stay unanswered until the release, which lets three updates pile
    // up.
    runner->hold(kTool);
    state._scheduleUpdateProxy(ProxyState{});
    state._scheduleUpdateProxy(on(7890, {"a.example"}));
    state._scheduleUpdateProxy(on(7891));
    // Only the first update has begun, waiting for its listing.
    EXPECT_EQ(runner->calls(), QList<Call>{listing()});
    EXPECT_FALSE(state.isIdle());

    // Releasing the listing lets the first update finish, and the other two follow within this
    // call.
    runner->release(kTool);
    EXPECT_TRUE(state.isIdle());
    // The middle update is not skipped although a newer one was already waiting, so all three runs
    // appear in full.
    EXPECT_EQ(runner->calls(),
              stopped() + started("7890", {"a.example"}) + started("7891", {"Empty"}));
    EXPECT_TRUE(log.at(LogLevel::warning).isEmpty());
}

TEST_F(ProxyManagerStateTest, TheSameValueAgainDoesNothing) {
    state._scheduleUpdateProxy(on(7890));
    state._scheduleUpdateProxy(on(7890));
    EXPECT_EQ(runner->calls(), started("7890", {"Empty"}));
    state._scheduleUpdateProxy(ProxyState{});
    // Only the latest value counts for the comparison: after the stop, the same start is a change
    // again and runs in full.
    state._scheduleUpdateProxy(on(7890));
    EXPECT_EQ(runner->calls(), started("7890", {"Empty"}) + stopped() + started("7890", {"Empty"}));
}

TEST_F(ProxyManagerStateTest, FailuresAreLoggedAndTheNextUpdateStillRuns) {
    bool listingStarts = false;
    runner->setHandler([&](const Call& call) {
        if (!listingStarts)
            throw ProcessStartError(call.program, QStringLiteral("not executable"));
        // From the second update on, the listing succeeds and any other command exits with 1.
        return ProcessResult{call == listing() ? 0 : 1, kListing, {}};
    });
    state._scheduleUpdateProxy(on(7890));
    listingStarts = true;
    state._scheduleUpdateProxy(ProxyState{});

    const QStringList warnings = log.at(LogLevel::warning);
    // Each failed update leaves one warning: the first comes from an exception and carries its
    // text, the second from a false result and has no details.
    ASSERT_EQ(warnings.size(), 2) << warnings.join('\n').toStdString();
    EXPECT_TRUE(warnings[0].startsWith("update system proxy failed: "))
        << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains("not executable")) << warnings[0].toStdString();
    // The stop ran, and its first command failed.
    EXPECT_EQ(warnings[1], "update system proxy failed");
    // The three calls are the listing that could not start, the listing of the second update, and
    // its first stop command.
    EXPECT_EQ(runner->calls().size(), 3);
    EXPECT_EQ(runner->calls()[2], stopCalls(kUsb)[0]);
}

TEST_F(ProxyManagerStateTest, ADirectStopFollowsTheUpdateInFlight) {
    runner->setDelay(1ms);
    state._scheduleUpdateProxy(on(7890));
    // One millisecond completes the listing, and the first command of the start goes out, which
    // gives the two calls checked next.
    clock.advance(1ms);
    ASSERT_EQ(runner->calls().size(), 2) << "the update has begun";

    // As at exit: outside the manager's chain.
    EXPECT_TRUE(runTask(proxy.stopProxy(), &clock));
    EXPECT_TRUE(state.isIdle());
    EXPECT_EQ(runner->calls(), started("7890", {"Empty"}) + stopped());
}

}  // namespace
