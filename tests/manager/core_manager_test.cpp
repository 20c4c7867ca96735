// The core manager against the stand-in core: events pushed by the core's scripts reach the
// state, in virtual time, with the recording interface services.
#include <gtest/gtest.h>

#include "../core/core_fixture.h"
#include "actions/setup_action.h"
#include "actions_test_support.h"
#include "common/debouncer.h"
#include "manager/core_manager.h"
#include "providers/runtime.h"
#include "providers/services.h"
#include "providers/settings.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

Json delayEvent(const char* name, int value) {
    return {{"type", "delay"},
            {"data", {{"name", name}, {"url", "https://probe.example/204"}, {"value", value}}}};
}

Json logEvent(const char* level, const char* payload) {
    return {{"type", "log"}, {"data", {{"LogLevel", level}, {"Payload", payload}}}};
}

class CoreManagerTest : public CoreFixture {
protected:
    std::unique_ptr<ActionsHarness> harness;
    std::unique_ptr<CoreManager> manager;

    void SetUp() override {
        CoreFixture::SetUp();
        harness = std::make_unique<ActionsHarness>(
            std::vector<rx::Override>{coreControllerProvider.overrideWithValue(controller.get())});
    }
    void TearDown() override {
        manager.reset();
        for (FunctionTag tag : {FunctionTag::updateDelay, FunctionTag::loadedProvider,
                                FunctionTag::updateGroups, FunctionTag::updateConfig})
            debouncer().cancel(tag);
        harness.reset();
        CoreFixture::TearDown();
    }

    rx::Container& container() { return *harness->container; }

    void setOpenLogs(bool on) {
        container().read(appSettingProvider.notifier())->update([on](AppSettingProps p) {
            p.openLogs = on;
            return p;
        });
    }
    void mount(bool openLogs) {
        setOpenLogs(openLogs);
        manager = std::make_unique<CoreManager>(container(), events);
    }

    // Starts the core with script, in real time only: a jump of virtual time would expire the
    // requests that wait for the channel.
    void connectCore(const Json& script) {
        setScript(script);
        std::optional<std::optional<QString>> started;
        auto starting = keep(service->preload(), started);
        ASSERT_TRUE(waitUntil([&] { return started.has_value(); }));
        ASSERT_EQ(*started, std::nullopt);
    }
    // Connected, initialised and set up from config.yaml, so the groups and providers exist.
    void readyCore(const Json& script) {
        connectCore(script);
        ASSERT_TRUE(call(controller->init(14)));
        ASSERT_EQ(call(controller->setupConfig(SetupParams{})), std::nullopt);
    }
    // Awaits a core call in real time, virtual time standing still.
    template <class T>
    T call(QCoro::Task<T> task) {
        std::optional<T> out;
        auto running = keep(std::move(task), out);
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        return out.value_or(T{});
    }

    int count(const std::string& method) const {
        int n = 0;
        for (const auto& request : requests())
            n += request.value("method", "") == method ? 1 : 0;
        return n;
    }
    std::vector<std::string> logSwitches() const {
        std::vector<std::string> out;
        for (const auto& request : requests()) {
            const std::string method = request.value("method", "");
            if (method == "startLog" || method == "stopLog")
                out.push_back(method);
        }
        return out;
    }
    QStringList toastTexts() const {
        QStringList out;
        for (const auto& toast : harness->ui.toasts)
            out << toast.text;
        return out;
    }
    qsizetype storedDelays() {
        qsizetype n = 0;
        for (const auto& byName : container().read(delayDataSourceProvider))
            n += byName.size();
        return n;
    }
};

TEST_F(CoreManagerTest, TheLogSwitchFollowsTheSettingFromMountOn) {
    // Mounted before the channel is up: the switch waits for it.
    mount(false);
    connectCore(Json::object());
    ASSERT_TRUE(waitUntil([&] { return !logSwitches().empty(); }));
    EXPECT_EQ(logSwitches(), std::vector<std::string>{"stopLog"});

    setOpenLogs(true);
    ASSERT_TRUE(waitUntil([&] { return logSwitches().size() == 2; }));
    // Another application setting leaves the log stream alone.
    container().read(appSettingProvider.notifier())->update([](AppSettingProps p) {
        p.closeConnections = !p.closeConnections;
        return p;
    });
    setOpenLogs(false);
    ASSERT_TRUE(waitUntil([&] { return logSwitches().size() == 3; }));
    EXPECT_EQ(logSwitches(), (std::vector<std::string>{"stopLog", "startLog", "stopLog"}));
}

TEST_F(CoreManagerTest, ABurstOfDelaysIsStoredAtOnceAndReloadsOnce5600msAfterTheLast) {
    mount(false);
    readyCore({{"on",
                {{"getMemory", {delayEvent("node-a", 120)}},
                 {"getTraffic", {delayEvent("node-b", 80)}},
                 {"getTotalTraffic", {delayEvent("Auto", -1)}}}}});
    call(controller->getMemory());
    ASSERT_TRUE(waitUntil([&] { return storedDelays() == 1; }));
    clock.advance(2s);
    call(controller->getTraffic(false));
    ASSERT_TRUE(waitUntil([&] { return storedDelays() == 2; }));
    clock.advance(4s);
    call(controller->getTotalTraffic(false));
    ASSERT_TRUE(waitUntil([&] { return storedDelays() == 3; }));
    EXPECT_EQ(container().read(delayDataSourceProvider)["https://probe.example/204"]["Auto"], -1);

    // 5 s of quiet, then the proxies action's own 600 ms.
    clock.advance(5599ms);
    EXPECT_FALSE(waitUntil([&] { return count("getProxies") > 0; }, 100ms));
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !container().read(groupsProvider).isEmpty(); }));
    clock.advance(10s);
    EXPECT_FALSE(waitUntil([&] { return count("getProxies") > 1; }, 100ms));
}

TEST_F(CoreManagerTest, ALoadedProviderIsReadAgainAndAnUnknownOneStillReloadsTheGroups) {
    mount(false);
    readyCore(
        {{"on",
          {{"getMemory",
            {{{"type", "loaded"}, {"data", "gone"}}, {{"type", "loaded"}, {"data", "sub"}}}}}}});
    const std::optional<ExternalProvider> fresh = call(controller->getExternalProvider("sub"));
    ASSERT_TRUE(fresh.has_value());
    ExternalProvider stale = *fresh;
    stale.count = 99;
    ExternalProvider other = stale;
    other.name = QStringLiteral("local");
    container().read(providersProvider.notifier())->set({other, stale});

    call(controller->getMemory());
    ASSERT_TRUE(waitUntil([&] {
        return container().read(providersProvider).size() == 2 &&
               container().read(providersProvider)[1] == *fresh;
    }));
    EXPECT_EQ(container().read(providersProvider)[0], other);
    EXPECT_EQ(count("getExternalProvider"), 3);

    clock.advance(5600ms);
    ASSERT_TRUE(waitUntil([&] { return !container().read(groupsProvider).isEmpty(); }));
    EXPECT_EQ(count("getProxies"), 1);
}

TEST_F(CoreManagerTest, AFailedProviderQuerySkipsTheReload) {
    mount(false);
    readyCore({{"methods", {{"getExternalProvider", {{"data", "{broken"}}}}},
               {"on", {{"getMemory", {{{"type", "loaded"}, {"data", "sub"}}}}}}});
    call(controller->getMemory());
    ASSERT_TRUE(waitUntil([&] { return count("getExternalProvider") == 1; }));
    ASSERT_TRUE(waitUntil([&] { return consoleHas("onLoaded"); }));
    clock.advance(10s);
    EXPECT_FALSE(waitUntil([&] { return count("getProxies") > 0; }, 200ms));
    EXPECT_TRUE(container().read(providersProvider).isEmpty());
}

TEST_F(CoreManagerTest, OnlyErrorLinesShowAsToastsWithTheirUrlsCutToTheHost) {
    mount(true);
    connectCore({{"on",
                  {{"getMemory",
                    {logEvent("warning", "a warning"), logEvent("error", ""),
                     logEvent("error", "fetch https://sub.example/api?token=secret failed: 403"),
                     logEvent("error", "pull http://user:pw@mirror.example:8443/p?k=1"),
                     logEvent("info", "https://sub.example/api?token=secret"),
                     logEvent("error", "dial tcp: timeout")}}}}});
    ASSERT_TRUE(waitUntil([&] { return logSwitches().size() == 1; }));
    call(controller->getMemory());
    ASSERT_TRUE(waitUntil([&] { return harness->ui.toasts.size() == 3; }));
    EXPECT_EQ(toastTexts(), QStringList({"fetch https://sub.example failed: 403",
                                         "pull http://mirror.example:8443", "dial tcp: timeout"}));
    for (const QString& text : toastTexts())
        EXPECT_FALSE(text.contains("secret") || text.contains("pw")) << text.toStdString();
    // Core lines never enter the app's own log list.
    EXPECT_TRUE(container().read(logsProvider).isEmpty());
}

TEST_F(CoreManagerTest, ARequestEventEntersTheBoundedRequestList) {
    container().read(requestsProvider.notifier())->set(FixedList<TrackerInfo>(2));
    mount(false);
    Json connections = Json::array();
    for (const char* id : {"c1", "c2", "c3"}) {
        connections.push_back({{"type", "request"},
                               {"data",
                                {{"id", id},
                                 {"upload", 1},
                                 {"download", 2},
                                 {"start", "2026-01-15T10:00:00Z"},
                                 {"chains", Json::array({"node-a"})},
                                 {"rule", "MATCH"},
                                 {"rulePayload", ""},
                                 {"metadata", Json::object()}}}});
    }
    connectCore({{"on", {{"getMemory", connections}}}});
    call(controller->getMemory());
    ASSERT_TRUE(waitUntil([&] { return recorder.seen.contains("request c3"); }));
    ASSERT_TRUE(waitUntil([&] { return container().read(requestsProvider).size() == 2; }));
    const QList<TrackerInfo> kept = container().read(requestsProvider).list();
    EXPECT_EQ(kept[0].id, "c2");
    EXPECT_EQ(kept[1].id, "c3");
}

TEST_F(CoreManagerTest, FiveParameterChangesWithin600msGiveOneUpdate) {
    mount(false);
    connectCore(Json::object());
    for (int port = 7891; port <= 7895; ++port) {
        container().read(patchClashConfigProvider.notifier())->update([port](PatchClashConfig c) {
            c.mixedPort = port;
            return c;
        });
        clock.advance(100ms);
    }
    // Other overrides are no core parameters.
    container().read(patchClashConfigProvider.notifier())->update([](PatchClashConfig c) {
        c.hosts.insert(QStringLiteral("a.example"), QStringLiteral("10.0.0.1"));
        return c;
    });
    clock.advance(499ms);
    EXPECT_FALSE(waitUntil([&] { return count("updateConfig") > 0; }, 100ms));
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return count("updateConfig") == 1; }));
    for (const auto& request : requests()) {
        if (request.value("method", "") == "updateConfig") {
            const auto params = Json::parse(request["data"].get<std::string>());
            EXPECT_EQ(params.value("mixed-port", 0), 7895);
        }
    }
    clock.advance(2s);
    EXPECT_FALSE(waitUntil([&] { return count("updateConfig") > 1; }, 100ms));
    EXPECT_TRUE(harness->ui.toasts.isEmpty());
}

}  // namespace
}  // namespace ostrune::test
