// The proxies action against the stand-in core, in virtual time, with the recording interface
// services.
#include <gtest/gtest.h>

#include "../core/core_fixture.h"
#include "actions/proxies_action.h"
#include "actions_test_support.h"
#include "common/debouncer.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

class ProxiesActionTest : public CoreFixture {
protected:
    std::unique_ptr<ActionsHarness> harness;

    void SetUp() override {
        CoreFixture::SetUp();
        harness = std::make_unique<ActionsHarness>(
            std::vector<rx::Override>{coreControllerProvider.overrideWithValue(controller.get())});
    }
    void TearDown() override {
        // The debouncer outlives the fixture, and a timer still pending would run its action after
        // the container is gone. Switches are timed under the group's name, so a test that uses
        // another group needs its name in this list.
        debouncer().cancel(FunctionTag::updateGroups);
        for (const char* group : {"Proxy", "Auto"})
            debouncer().cancel(TimerKey(QString::fromLatin1(group)));
        harness.reset();
        CoreFixture::TearDown();
    }

    rx::Container& container() { return *harness->container; }
    std::shared_ptr<ProxiesAction> action() {
        return container().read(proxiesActionProvider.notifier());
    }

    // The core initialised on the home directory and, with groups, set up from its config.yaml.
    void readyCore(bool withGroups, const nlohmann::ordered_json& script = {}) {
        // The default argument is a JSON null, while the core is started with an object.
        startCore(script.is_null() ? nlohmann::ordered_json::object() : script);
        ASSERT_TRUE(runTask(controller->init(14)));
        if (withGroups)
            loadGroups();
    }
    void loadGroups() { ASSERT_EQ(runTask(controller->setupConfig(SetupParams{})), std::nullopt); }

    // Counts the requests the core has received, refused and unanswered ones included.
    int count(const std::string& method) const {
        int n = 0;
        for (const auto& request : requests())
            n += request.value("method", "") == method ? 1 : 0;
        return n;
    }
    void setCloseConnections(bool close) {
        container().read(appSettingProvider.notifier())->update([close](AppSettingProps p) {
            p.closeConnections = close;
            return p;
        });
    }
    // Moves virtual time on by step, pumping real events (the core's replies) before each step,
    // until done holds; the virtual time that took, or -1 when it never did.
    qint64 stepUntil(const std::function<bool()>& done, std::chrono::milliseconds step = 10ms) {
        const qint64 start = clock.elapsedMs();
        for (int i = 0; i < 500; ++i) {
            if (waitUntil(done, 20ms))
                return clock.elapsedMs() - start;
            clock.advance(step);
        }
        return -1;
    }
    // Runs task against the core: virtual time moves only while no reply is due, unlike
    // runTask's jump to the next timer, which would reach the core's time limit first.
    template <class T>
    ValueOf<T> drive(QCoro::Task<T> task) {
        std::optional<ValueOf<T>> out;
        std::exception_ptr error;
        bool done = false;
        // Writes into the three locals by reference and must stay alive until done is set; the
        // task's exception is kept and thrown again here, in the caller.
        auto runner = detail::capture(std::move(task), out, error, done);
        EXPECT_GE(stepUntil([&] { return done; }, 50ms), 0);
        if (error)
            std::rethrow_exception(error);
        return std::move(*out);
    }

    QStringList groupNames() {
        QStringList names;
        for (const Group& group : container().read(groupsProvider))
            names << group.name;
        return names;
    }
};

TEST_F(ProxiesActionTest, AnEmptyAnswerIsAskedAgain200msLater) {
    readyCore(false);
    bool done = false;
    // The action and the flag are parameters, not captures: the lambda is a temporary that dies at
    // the end of this statement, while the coroutine goes on and may use only what its own frame
    // holds.
    auto reload = [](std::shared_ptr<ProxiesAction> a, bool& flag) -> QCoro::Task<> {
        auto first = a->updateGroups();
        co_await std::move(first);
        flag = true;
    }(action(), done);
    // No virtual time passes here, so the first request went out without a delay and the 200 ms
    // are still to come.
    ASSERT_TRUE(waitUntil([&] { return count("getProxies") == 1; }));
    // The groups appear while the action waits for its second attempt.
    loadGroups();
    const qint64 secondAfterMs = stepUntil([&] { return count("getProxies") == 2; });
    EXPECT_GE(secondAfterMs, 200);
    // Leaves room for five steps of 10 ms beyond the expected 200.
    EXPECT_LE(secondAfterMs, 250);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // An answer with groups ends the attempts, so there is no third.
    EXPECT_EQ(count("getProxies"), 2);
    EXPECT_EQ(groupNames(), QStringList({"Proxy", "Auto", "GLOBAL"}));
}

TEST_F(ProxiesActionTest, ThreeEmptyAnswersLeaveNoGroupsWithoutAnError) {
    readyCore(false);
    drive(action()->updateGroups());
    // The limit is three attempts; a core without groups is a valid state and is not logged as an
    // error.
    EXPECT_EQ(count("getProxies"), 3);
    EXPECT_TRUE(groupNames().isEmpty());
    EXPECT_FALSE(consoleHas("updateGroups error"));
}

TEST_F(ProxiesActionTest, AFailedConversionIsLoggedAndLeavesNoGroups) {
    readyCore(true, {{"methods", {{"getProxies", {{"data", "{broken"}}}}}});
    // An old entry that must go: after a failure the list is emptied instead of showing what no
    // longer holds.
    Group stale;
    stale.name = QStringLiteral("stale");
    container().read(groupsProvider.notifier())->set({stale});
    drive(action()->updateGroups());
    // Unlike an empty answer, an unreadable one is not asked for again.
    EXPECT_EQ(count("getProxies"), 1);
    EXPECT_TRUE(groupNames().isEmpty());
    EXPECT_TRUE(consoleHas("updateGroups error: "));
}

TEST_F(ProxiesActionTest, TenRequestsInHalfASecondGiveOneReload600msAfterTheLast) {
    readyCore(true);
    for (int i = 0; i < 10; ++i) {
        action()->updateGroupsDebounce();
        // No step after the last call, which therefore comes at 450 ms. The reload is due 600 ms
        // later, so it is still absent after 599 ms and starts with the next one.
        if (i < 9)
            clock.advance(50ms);
    }
    clock.advance(599ms);
    EXPECT_EQ(count("getProxies"), 0);
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !groupNames().isEmpty(); }));
    EXPECT_EQ(count("getProxies"), 1);
}

// The connections are dealt with after the core has accepted the switch, so the last request tells
// which way was taken. A refusal ends at changeProxy: the connections stay, no exit-IP check is
// asked for, and the caller gets the core's text as an exception.
TEST_F(ProxiesActionTest, ASwitchHandlesConnectionsAsSetOrFailsWithTheRefusal) {
    struct Case {
        const char* name;
        QString proxy;
        bool closeConnections;
        std::string lastRequest;
        qint64 checks;  // exit-IP checks asked for
        QString refusal;
    };
    const std::vector<Case> cases = {
        {"accepted, closing", "node-b", true, "closeConnections", 1, ""},
        {"accepted, resetting", "node-a", false, "resetConnections", 1, ""},
        {"refused", "nowhere", true, "changeProxy", 0, "proxy nowhere not found in group Proxy"},
    };
    readyCore(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter runs on through the cases, so each is measured against its value at the
        // start.
        const qint64 checks = container().read(checkIpNumProvider);
        setCloseConnections(c.closeConnections);
        try {
            drive(action()->changeProxy("Proxy", c.proxy));
            EXPECT_TRUE(c.refusal.isEmpty());
        } catch (const CoreOperationError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), c.refusal);
        }
        EXPECT_EQ(requests().back().value("method", ""), c.lastRequest);
        EXPECT_EQ(container().read(checkIpNumProvider), checks + c.checks);
    }
    // The refused switch counts too, as the refusal came from the core and not from a check before
    // it.
    EXPECT_EQ(count("changeProxy"), 3);
}

TEST_F(ProxiesActionTest, FiveClicksSendTheLastChoiceOnceThenReload) {
    readyCore(true);
    const QStringList choices = {"node-a", "node-b", "Auto", "node-a", "node-b"};
    for (const QString& choice : choices) {
        action()->changeProxyDebounce("Proxy", choice);
        clock.advance(120ms);
    }
    // The last click came at 480 ms and 600 ms have passed so far; 480 more make 1080, which is
    // 600 after that click. Earlier clicks had their timers replaced.
    clock.advance(480ms);
    // The switch has ended once the exit-IP check was asked for.
    ASSERT_TRUE(waitUntil([&] { return container().read(checkIpNumProvider) == 1; }));
    EXPECT_EQ(count("closeConnections"), 1);
    const auto sent = requests();
    int changes = 0;
    for (const auto& request : sent) {
        if (request.value("method", "") == "changeProxy") {
            ++changes;
            // The parameters travel as a JSON text inside the request, so they need a parse of
            // their own.
            const auto params = nlohmann::json::parse(request["data"].get<std::string>());
            EXPECT_EQ(params.value("proxy-name", ""), "node-b");
        }
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(count("getProxies"), 0);
    // The reload has a debounce of its own that starts with the end of the switch, hence a second
    // 600 ms.
    clock.advance(600ms);
    // The reload ends before the test does: a reload left waiting would outlive it.
    ASSERT_TRUE(waitUntil([&] { return !groupNames().isEmpty(); }));
    EXPECT_EQ(count("getProxies"), 1);
    EXPECT_TRUE(harness->ui.toasts.isEmpty());
}

// Each group has its own timer. Auto is clicked at 200 ms and due at 800; Proxy is clicked at 0
// and again at 400 and is due at 1000, where the clock ends. With one timer for both, the last
// Proxy click would have swallowed the choice for Auto.
TEST_F(ProxiesActionTest, SwitchesInTwoGroupsWithin600msBothReachTheCore) {
    readyCore(true);
    action()->changeProxyDebounce("Proxy", "node-a");
    clock.advance(200ms);
    action()->changeProxyDebounce("Auto", "node-b");
    clock.advance(200ms);
    action()->changeProxyDebounce("Proxy", "node-b");
    clock.advance(600ms);
    ASSERT_TRUE(waitUntil([&] { return count("changeProxy") == 2; }));
    QMap<std::string, std::string> sent;
    for (const auto& request : requests()) {
        if (request.value("method", "") != "changeProxy")
            continue;
        const auto params = nlohmann::json::parse(request["data"].get<std::string>());
        sent[params.value("group-name", "")] = params.value("proxy-name", "");
    }
    EXPECT_EQ(sent.value("Proxy"), "node-b");
    EXPECT_EQ(sent.value("Auto"), "node-b");
}

TEST_F(ProxiesActionTest, SetDelaysWritesOnceAndOnlyWhatChanged) {
    int told = 0;
    auto counting = container().listen(delayDataSourceProvider, [&](const DelayMap&) { ++told; });
    action()->setDelays({});
    EXPECT_EQ(told, 0);
    // Three results, one notification: the batch is merged first, and the later value for node-a
    // replaces the earlier one.
    action()->setDelays(
        {Delay{"node-a", "u", 0}, Delay{"node-b", "u", 0}, Delay{"node-a", "u", 40}});
    EXPECT_EQ(told, 1);
    EXPECT_EQ(container().read(delayDataSourceProvider)["u"]["node-a"], 40);
    // The same delay again, and no value for a node without an entry: neither is a change, so the
    // listeners stay quiet.
    action()->setDelays({Delay{"node-a", "u", 40}, Delay{"node-c", "v", std::nullopt}});
    EXPECT_EQ(told, 1);
}

// A debounced switch has no caller left to catch the refusal, so it is shown as a toast. The
// groups are still reloaded, which puts the true choice back on the screen.
TEST_F(ProxiesActionTest, ARefusedDebouncedSwitchShowsTheRefusalAndReloads) {
    readyCore(true);
    action()->changeProxyDebounce("Proxy", "gone");
    clock.advance(600ms);
    ASSERT_TRUE(waitUntil([&] { return !harness->ui.toasts.isEmpty(); }));
    EXPECT_EQ(harness->ui.toasts[0].text, "proxy gone not found in group Proxy");
    EXPECT_EQ(count("closeConnections") + count("resetConnections"), 0);
    clock.advance(600ms);
    ASSERT_TRUE(waitUntil([&] { return !groupNames().isEmpty(); }));
    EXPECT_EQ(count("getProxies"), 1);
}

// The vehicle type is the one field that varies. The list is seeded with "File" and the core
// reports "HTTP", so the value found afterwards tells whether the entry was replaced by the core's
// answer.
nlohmann::ordered_json providerJson(const char* vehicle) {
    return {{"name", "sub"}, {"type", "Proxy"},         {"path", "./providers/sub.yaml"},
            {"count", 3},    {"vehicle-type", vehicle}, {"update-at", "2026-01-15T10:00:00Z"}};
}

TEST_F(ProxiesActionTest, AProviderUpdateReportsTheCoresAnswerAndAlwaysClearsItsFlag) {
    struct Case {
        const char* name;
        nlohmann::ordered_json methods;
        // An empty text stands for success, which updateProvider reports as no value; other texts
        // are the error it returns.
        std::optional<QString> result;  // none: the update throws
        bool reread;
        bool silent = false;
    };
    const std::vector<Case> cases = {
        {"accepted", nlohmann::ordered_json::object(), QString(), true},
        {"refused",
         {{"updateExternalProvider", {{"data", "provider sub failed"}}}},
         QStringLiteral("provider sub failed"),
         false},
        {"silent",
         {{"updateExternalProvider", {{"behavior", "silent"}}}},
         QStringLiteral("Core did not acknowledge updateExternalProvider"),
         false,
         true},
        {"unreadable provider",
         {{"getExternalProvider", {{"data", "{broken"}}}},
         std::nullopt,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nlohmann::ordered_json script = {
            {"providers", nlohmann::ordered_json::array({providerJson("HTTP")})}};
        script["methods"] = c.methods;
        readyCore(false, script);
        ExternalProvider seeded = ExternalProvider::fromJson(Json(providerJson("File")));
        container().read(providersProvider.notifier())->set({seeded});
        QList<bool> flags;
        auto watch = container().listen(isUpdatingProvider("provider_sub"),
                                        [&](bool on) { flags.append(on); });
        // Counted after start-up, so that a higher number below comes from the update.
        const int reads = count("getExternalProvider");
        try {
            // The core's silence is awaited to its time limit.
            const std::optional<QString> answer =
                c.silent ? runTask(action()->updateProvider(seeded), &clock)
                         : drive(action()->updateProvider(seeded));
            ASSERT_TRUE(c.result.has_value());
            EXPECT_EQ(answer.value_or(QString()), *c.result);
            EXPECT_EQ(answer.has_value(), !c.result->isEmpty());
        } catch (const CoreOperationError& e) {
            EXPECT_FALSE(c.result.has_value()) << e.what();
        }
        // The flag goes up once and comes down once in each case, also when the update throws.
        EXPECT_EQ(flags, QList<bool>({true, false}));
        EXPECT_EQ(count("getExternalProvider") > reads, c.reread);
        const QString vehicle = container().read(providersProvider).value(0).vehicleType;
        // The entry is replaced after an accepted update alone; a refusal, silence or an
        // unreadable answer leaves the seeded one.
        EXPECT_EQ(vehicle, QString(c.result && c.result->isEmpty() ? "HTTP" : "File"));
    }
}

}  // namespace
}  // namespace ostrune::test
