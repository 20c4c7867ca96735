// The DNS override over the recording runner, with the tools' outputs canned.

#include "platform/macos/macos_dns.h"

#include <gtest/gtest.h>

#include <memory>

#include "fake_process_runner.h"
#include "log_capture.h"
#include "run_task.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using namespace std::chrono_literals;
using test::FakeProcessRunner;
using test::LogCapture;
using test::runTask;
using Call = FakeProcessRunner::Call;

namespace {

const QString kRoute = QStringLiteral("/sbin/route");
const QString kTool = QStringLiteral("/usr/sbin/networksetup");

QString routeTo(const QString& device) {
    return QStringLiteral(
               "   route to: default\n"
               "destination: default\n"
               "    gateway: 192.168.1.1\n"
               "  interface: %1\n"
               "      flags: <UP,GATEWAY,DONE,STATIC,PRCLONING,GLOBAL>\n")
        .arg(device);
}

// Paired with exit code 1 in the table below, as a failed lookup.
const QString kNoRoute = QStringLiteral("route: writing to routing socket: not in table\n");

// en10 comes before en1, and its name has spaces.
const QString kServiceOrder = QStringLiteral(
    "An asterisk (*) denotes that a network service is disabled.\n"
    "(1) USB 10/100 LAN\n"
    "(Hardware Port: USB 10/100 LAN, Device: en10)\n"
    "\n"
    "(2) Wi-Fi\n"
    "(Hardware Port: Wi-Fi, Device: en1)\n"
    "\n"
    "(*) Bluetooth PAN\n"
    "(Hardware Port: Bluetooth PAN, Device: en5)\n");

// With no servers set the tool answers in a sentence instead of printing nothing, so the text must
// not be taken for a server.
QString noServers(const QString& service) {
    return QStringLiteral("There aren't any DNS Servers set on %1.\n").arg(service);
}

struct MacosDnsTest : ::testing::Test {
    test::VirtualScheduler clock;
    LogCapture log;
    std::shared_ptr<FakeProcessRunner> runner = std::make_shared<FakeProcessRunner>();
    MacOS dns{runner};
    // The handler reads this and the next three fields at the time of each call, so a test can
    // change what the tools report between two operations.
    QString routeOutput = routeTo("en10");
    int routeExit = 0;
    QString serversOutput = QStringLiteral("192.168.1.1\n");
    int setExit = 0;

    MacosDnsTest() {
        runner->setHandler([this](const Call& call) {
            if (call.program == kRoute)
                return ProcessResult{routeExit, routeOutput, {}};
            const QString verb = call.arguments.value(0);
            if (verb == "-listnetworkserviceorder")
                return ProcessResult{0, kServiceOrder, {}};
            if (verb == "-getdnsservers")
                return ProcessResult{0, serversOutput, {}};
            // What remains is the writing call. It does not alter serversOutput, so a later read
            // still reports the old servers unless the test changes them.
            return ProcessResult{setExit, {}, {}};
        });
    }

    // Picks out the calls that change settings, so that tests can ignore the reading calls around
    // them.
    QList<QStringList> writes() const {
        QList<QStringList> out;
        for (const Call& call : runner->calls()) {
            if (call.arguments.value(0) == "-setdnsservers")
                out.append(call.arguments);
        }
        return out;
    }
};

TEST_F(MacosDnsTest, ApplyRunsTheToolsByAbsolutePathAndAppendsTheResolver) {
    runTask(dns.updateDns(false));
    const Call route{kRoute, {"-n", "get", "default"}};
    const Call order{kTool, {"-listnetworkserviceorder"}};
    // The pair of calls that finds the service runs twice in one apply, so the first result is not
    // reused. The current servers are read before the write because the new list is made of them
    // with the resolver added at the end.
    const QList<Call> expected = {
        route,
        order,
        route,
        order,
        {kTool, {"-getdnsservers", "USB 10/100 LAN"}},
        {kTool, {"-setdnsservers", "USB 10/100 LAN", "192.168.1.1", "1.1.1.1"}},
    };
    EXPECT_EQ(runner->calls(), expected);
}

TEST_F(MacosDnsTest, AppliesAndRestoresAsTheToolsReport) {
    const struct {
        const char* name;
        QString route;
        int routeExit;
        QString servers;
        // The argument for each updateDns call in turn: false applies the override and true takes
        // it back.
        QList<bool> restores;
        // All writes expected over the whole row; an empty list means that no setting may be
        // touched. The en1 row would get the USB service, which is listed first, if devices were
        // matched by their beginning. When no servers were set, the restore passes the word Empty,
        // with which the tool clears the list.
        QList<QStringList> writes;
    } cases[] = {
        {"a service name with spaces",
         routeTo("en10"),
         0,
         "192.168.1.1\n8.8.4.4\n",
         {false, true},
         {{"-setdnsservers", "USB 10/100 LAN", "192.168.1.1", "8.8.4.4", "1.1.1.1"},
          {"-setdnsservers", "USB 10/100 LAN", "192.168.1.1", "8.8.4.4"}}},
        {"a device whose name starts another's",
         routeTo("en1"),
         0,
         "192.168.1.1\n",
         {false},
         {{"-setdnsservers", "Wi-Fi", "192.168.1.1", "1.1.1.1"}}},
        {"no default route", kNoRoute, 1, "192.168.1.1\n", {false, true}, {}},
        {"a device of no listed service", routeTo("utun3"), 0, "192.168.1.1\n", {false}, {}},
        {"no servers set",
         routeTo("en10"),
         0,
         noServers("USB 10/100 LAN"),
         {false, true},
         {{"-setdnsservers", "USB 10/100 LAN", "1.1.1.1"},
          {"-setdnsservers", "USB 10/100 LAN", "Empty"}}},
        {"the resolver left behind by an earlier run",
         routeTo("en10"),
         0,
         "192.168.1.1\n1.1.1.1\n",
         {false, true},
         {{"-setdnsservers", "USB 10/100 LAN", "192.168.1.1", "1.1.1.1"}}},
        {"restore before any apply", routeTo("en10"), 0, "192.168.1.1\n", {true}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // What was remembered lives in the object, so each row needs a new one, or the last row
        // would find servers from an earlier apply. The runner is shared, and its call list has to
        // be cleared.
        MacOS fresh(runner);
        runner->clear();
        routeOutput = c.route;
        routeExit = c.routeExit;
        serversOutput = c.servers;
        for (const bool restore : c.restores)
            runTask(fresh.updateDns(restore));
        EXPECT_EQ(writes(), c.writes);
    }
}

TEST_F(MacosDnsTest, RestoreFollowsTheDefaultRouteToItsNewService) {
    runTask(dns.updateDns(false));
    routeOutput = routeTo("en1");
    runTask(dns.updateDns(true));
    // The service is looked up again at the restore, while the servers are those remembered from
    // the apply. The servers read from the USB service are thus written to Wi-Fi. Using value(1)
    // gives an empty list, and so a plain failure, if the second write is missing.
    EXPECT_EQ(writes().value(1), (QStringList{"-setdnsservers", "Wi-Fi", "192.168.1.1"}));
}

TEST_F(MacosDnsTest, ReadsAreRememberedAndExitCodesOnlyLogged) {
    setExit = 4;
    EXPECT_EQ(runTask(dns.defaultServiceName()), QStringLiteral("USB 10/100 LAN"));
    // Finding the service name alone remembers nothing; reading the servers does, as the next two
    // checks show.
    EXPECT_EQ(dns.rememberedDns(), std::nullopt);
    EXPECT_EQ(runTask(dns.systemDns()), QStringList{"192.168.1.1"});
    EXPECT_EQ(dns.rememberedDns(), QStringList{"192.168.1.1"});

    runTask(dns.updateDns(false));
    // The tool's exit code 4 leads to one logged warning, without an exception and without a
    // second attempt.
    EXPECT_EQ(writes().size(), 1);
    EXPECT_EQ(log.at(LogLevel::warning),
              QStringList{"/usr/sbin/networksetup -setdnsservers exited with 4"});
}

TEST_F(MacosDnsTest, AToolThatCannotStartReachesTheCaller) {
    runner->setHandler([](const Call& call) -> ProcessResult {
        throw ProcessStartError(call.program, QStringLiteral("missing"));
    });
    // Unlike a bad exit code, which is logged, a failure to start the tool is passed on.
    EXPECT_THROW(runTask(dns.updateDns(false)), ProcessStartError);
}

TEST_F(MacosDnsTest, ARestoreStartedDuringAnApplyRunsAfterIt) {
    // Each tool takes a while, so calls that did not wait for each other would interleave and
    // the restore would find nothing remembered yet.
    runner->setDelay(1ms);
    // Both tasks start running when they are created, so the restore is already under way before
    // the apply has finished. Awaiting one before creating the other would no longer test the
    // overlap.
    QCoro::Task<> apply = dns.updateDns(false);
    QCoro::Task<> restore = dns.updateDns(true);
    runTask(std::move(apply), &clock);
    runTask(std::move(restore), &clock);

    const QList<Call>& calls = runner->calls();
    // Six calls belong to the apply and three to the restore, which finds the service with route
    // and the service order and then writes. The apply's write at index 5 must come before the
    // restore's first call at index 6.
    ASSERT_EQ(calls.size(), 9);
    EXPECT_EQ(calls[5].arguments,
              (QStringList{"-setdnsservers", "USB 10/100 LAN", "192.168.1.1", "1.1.1.1"}));
    EXPECT_EQ(calls[6].program, kRoute);
    EXPECT_EQ(calls[8].arguments, (QStringList{"-setdnsservers", "USB 10/100 LAN", "192.168.1.1"}));
}

TEST(MacosDnsUnavailableTest, RunsNoToolAndSaysSoOnce) {
    LogCapture log;
    auto runner = std::make_shared<FakeProcessRunner>();
    MacOS dns(runner, MacOS::Mode::unavailable);
    runTask(dns.updateDns(false));
    runTask(dns.updateDns(true));
    // The reads answer with none instead of failing, and the warning expected below is the single
    // one for all four calls.
    EXPECT_EQ(runTask(dns.systemDns()), std::nullopt);
    EXPECT_EQ(runTask(dns.defaultServiceName()), std::nullopt);
    EXPECT_TRUE(runner->calls().isEmpty());
    EXPECT_EQ(log.at(LogLevel::warning),
              QStringList{"The DNS override is not available on this platform"});
}

}  // namespace
