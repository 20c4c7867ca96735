// The core manager against the stand-in core: events pushed by the core's scripts reach the
// state, in virtual time, with the recording interface services.
#include <gtest/gtest.h>

#include "manager/core_manager.h"
#include "setup_core_fixture.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

// All delays share one test URL, so they land in one inner map and differ by proxy name only.
Json delayEvent(const char* name, int value) {
    return {{"type", "delay"},
            {"data", {{"name", name}, {"url", "https://probe.example/204"}, {"value", value}}}};
}

// The payload is passed on as given; an empty one is a valid line and is used as such below.
Json logEvent(const char* level, const char* payload) {
    return {{"type", "log"}, {"data", {{"LogLevel", level}, {"Payload", payload}}}};
}

// Fixture that owns the manager under test. Tests choose when to mount it relative to the core's
// start, and the helpers wait in real time while the virtual clock moves only where a test
// advances it.
class CoreManagerTest : public SetupCoreFixture {
protected:
    std::unique_ptr<CoreManager> manager;

    void TearDown() override {
        // The manager was built on the container and events of the base fixture, so it has to go
        // before they do.
        manager.reset();
        SetupCoreFixture::TearDown();
    }

    void setOpenLogs(bool on) {
        container().read(appSettingProvider.notifier())->update([on](AppSettingProps p) {
            p.openLogs = on;
            return p;
        });
    }
    // The setting is written before the manager exists, so the manager meets it as its starting
    // value and not as a change.
    void mount(bool openLogs) {
        setOpenLogs(openLogs);
        manager = std::make_unique<CoreManager>(container(), events);
    }

    // Starts the core with script, in real time only: a jump of virtual time would expire the
    // requests that wait for the channel.
    void connectCore(const Json& script) {
        // The script has to be in place before preload() starts the core that follows it.
        setScript(script);
        // The outer optional says whether the start has finished, the inner one is its result,
        // where std::nullopt means no error.
        std::optional<std::optional<QString>> started;
        auto starting = keep(service->preload(), started);
        ASSERT_TRUE(waitUntil([&] { return started.has_value(); }));
        ASSERT_EQ(*started, std::nullopt);
    }
    // Awaits a core call in real time, virtual time standing still.
    template <class T>
    T call(QCoro::Task<T> task) {
        // Stays empty until the task delivers. On a timeout the expectation fails and a default T
        // is returned, so the test goes on and T must be default-constructible.
        std::optional<T> out;
        auto running = keep(std::move(task), out);
        EXPECT_TRUE(waitUntil([&] { return out.has_value(); }));
        return out.value_or(T{});
    }

    // The switches as the core received them, in order; other requests are skipped.
    std::vector<std::string> logSwitches() const {
        std::vector<std::string> out;
        for (const auto& request : requests()) {
            const std::string method = request.value("method", "");
            if (method == "startLog" || method == "stopLog")
                out.push_back(method);
        }
        return out;
    }
    // Sums the names under each URL. A repeated delay for the same name and URL replaces the
    // earlier one and does not raise the count.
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
    // The switch requested at mount reaches the core once, although there was no channel at that
    // time.
    EXPECT_EQ(logSwitches(), std::vector<std::string>{"stopLog"});

    setOpenLogs(true);
    ASSERT_TRUE(waitUntil([&] { return logSwitches().size() == 2; }));
    // Another application setting leaves the log stream alone.
    container().read(appSettingProvider.notifier())->update([](AppSettingProps p) {
        // A reaction to this change would put an extra entry between startLog and the last stopLog
        // and fail the final comparison.
        p.closeConnections = !p.closeConnections;
        return p;
    });
    setOpenLogs(false);
    ASSERT_TRUE(waitUntil([&] { return logSwitches().size() == 3; }));
    EXPECT_EQ(logSwitches(), (std::vector<std::string>{"stopLog", "startLog", "stopLog"}));
}

TEST_F(CoreManagerTest, ABurstOfDelaysIsStoredAtOnceAndReloadsOnce5600msAfterTheLast) {
    mount(false);
    // The script ties an event to each call: when the core handles getMemory, for instance, it
    // also pushes the delay of node-a. The calls below are mere triggers and their results are
    // ignored.
    readyCore({{"on",
                {{"getMemory", {delayEvent("node-a", 120)}},
                 {"getTraffic", {delayEvent("node-b", 80)}},
                 {"getTotalTraffic", {delayEvent("Auto", -1)}}}}});
    call(controller->getMemory());
    // Waiting for the stored delay before moving the clock makes sure that the quiet period starts
    // at the intended virtual time.
    ASSERT_TRUE(waitUntil([&] { return storedDelays() == 1; }));
    clock.advance(2s);
    call(controller->getTraffic(false));
    ASSERT_TRUE(waitUntil([&] { return storedDelays() == 2; }));
    clock.advance(4s);
    call(controller->getTotalTraffic(false));
    ASSERT_TRUE(waitUntil([&] { return storedDelays() == 3; }));
    // A negative value is stored like any other and not filtered out.
    EXPECT_EQ(container().read(delayDataSourceProvider)["https://probe.example/204"]["Auto"], -1);

    // 5 s of quiet, then the proxies action's own 600 ms.
    clock.advance(5599ms);
    // At 5599 ms after the last delay nothing may have been requested; one millisecond later the
    // reload is due.
    EXPECT_FALSE(waitUntil([&] { return count("getProxies") > 0; }, 100ms));
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !container().read(groupsProvider).isEmpty(); }));
    // Long enough for a second reload to come due, had the burst left one behind.
    clock.advance(10s);
    EXPECT_FALSE(waitUntil([&] { return count("getProxies") > 1; }, 100ms));
}

TEST_F(CoreManagerTest, ALoadedProviderIsReadAgainAndAnUnknownOneStillReloadsTheGroups) {
    mount(false);
    readyCore(
        {{"on",
          {{"getMemory",
            {{{"type", "loaded"}, {"data", "gone"}}, {{"type", "loaded"}, {"data", "sub"}}}}}}});
    // Fetched directly as the reference for what a fresh read returns. This is the first of the
    // three getExternalProvider calls counted below.
    const std::optional<ExternalProvider> fresh = call(controller->getExternalProvider("sub"));
    ASSERT_TRUE(fresh.has_value());
    ExternalProvider stale = *fresh;
    // A deliberately wrong count makes the re-read visible, since the entry then differs from the
    // fresh one.
    stale.count = 99;
    ExternalProvider other = stale;
    other.name = QStringLiteral("local");
    container().read(providersProvider.notifier())->set({other, stale});

    call(controller->getMemory());
    // The updated entry keeps its place at index 1, and a size of 2 shows that the unknown "gone"
    // was not added.
    ASSERT_TRUE(waitUntil([&] {
        return container().read(providersProvider).size() == 2 &&
               container().read(providersProvider)[1] == *fresh;
    }));
    EXPECT_EQ(container().read(providersProvider)[0], other);
    // One call by the test itself, one for "gone" and one for "sub"; the untouched "local" is not
    // read again.
    EXPECT_EQ(count("getExternalProvider"), 3);

    clock.advance(5600ms);
    ASSERT_TRUE(waitUntil([&] { return !container().read(groupsProvider).isEmpty(); }));
    // Two loaded events, one of them for an unknown provider, still end in a single reload.
    EXPECT_EQ(count("getProxies"), 1);
}

TEST_F(CoreManagerTest, AFailedProviderQuerySkipsTheReload) {
    mount(false);
    // The answer to getExternalProvider is cut-off JSON, so the query made for the loaded event
    // fails while being read.
    readyCore({{"methods", {{"getExternalProvider", {{"data", "{broken"}}}}},
               {"on", {{"getMemory", {{{"type", "loaded"}, {"data", "sub"}}}}}}});
    call(controller->getMemory());
    ASSERT_TRUE(waitUntil([&] { return count("getExternalProvider") == 1; }));
    // The console entry marks the point where the failure has been handled; moving the clock
    // earlier could miss a reload scheduled late.
    ASSERT_TRUE(waitUntil([&] { return consoleHas("onLoaded"); }));
    // Well past the 5.6 s after which a successful query would have led to getProxies.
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
    // The startLog request shows that the channel is up and the manager has acted on the setting
    // before the lines are pushed.
    ASSERT_TRUE(waitUntil([&] { return logSwitches().size() == 1; }));
    call(controller->getMemory());
    // Four error lines arrive but three toasts are expected: the one with an empty payload shows
    // none.
    ASSERT_TRUE(waitUntil([&] { return harness->ui.toasts.size() == 3; }));
    EXPECT_EQ(toastTexts(), QStringList({"fetch https://sub.example failed: 403",
                                         "pull http://mirror.example:8443", "dial tcp: timeout"}));
    for (const QString& text : toastTexts())
        EXPECT_FALSE(text.contains("secret") || text.contains("pw")) << text.toStdString();
    // Every core line enters the app's log list, in order, its URLs cut.
    QStringList listed;
    // The list takes all levels, and the empty error line too, so it holds six entries where three
    // toasts were shown.
    for (const Log& log : container().read(logsProvider).list())
        listed << enumName(log.logLevel) + ": " + log.payload;
    EXPECT_EQ(listed, QStringList({"warning: a warning",
                                   "error: ", "error: fetch https://sub.example failed: 403",
                                   "error: pull http://mirror.example:8443",
                                   "info: https://sub.example", "error: dial tcp: timeout"}));
}

TEST_F(CoreManagerTest, ARequestEventEntersTheBoundedRequestList) {
    // With room for two, the third request has to push out the first.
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
    // The list already has two entries after c2, so its size alone would not prove that c3 has
    // arrived; the recorder does.
    ASSERT_TRUE(waitUntil([&] { return recorder.seen.contains("request c3"); }));
    ASSERT_TRUE(waitUntil([&] { return container().read(requestsProvider).size() == 2; }));
    const QList<TrackerInfo> kept = container().read(requestsProvider).list();
    // The oldest entry, c1, was dropped and the rest keep their order of arrival.
    EXPECT_EQ(kept[0].id, "c2");
    EXPECT_EQ(kept[1].id, "c3");
}

// The port changes at 0, 100, 200, 300 and 400 ms, so the update is due at 1000 ms and must carry
// the last port.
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
        // Changed 100 ms after the last port. If it restarted the delay, the update would come at
        // 1100 ms and the check at 1000 ms would fail.
        c.hosts.insert(QStringLiteral("a.example"), QStringLiteral("10.0.0.1"));
        return c;
    });
    // The loop ended 100 ms after the last port change, so this reaches 599 ms and the next step
    // 600 ms.
    clock.advance(499ms);
    EXPECT_FALSE(waitUntil([&] { return count("updateConfig") > 0; }, 100ms));
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return count("updateConfig") == 1; }));
    for (const auto& request : requests()) {
        if (request.value("method", "") == "updateConfig") {
            // The request carries its parameters as JSON text inside the JSON message, so they are
            // parsed a second time.
            const auto params = Json::parse(request["data"].get<std::string>());
            EXPECT_EQ(params.value("mixed-port", 0), 7895);
        }
    }
    clock.advance(2s);
    EXPECT_FALSE(waitUntil([&] { return count("updateConfig") > 1; }, 100ms));
    EXPECT_TRUE(harness->ui.toasts.isEmpty());
}

TEST_F(CoreManagerTest, ACrashWhileConnectedStopsTheRunAndTheCore) {
    // The status decides whether a crash event stops the run; the foreground flag decides whether
    // its message is shown as a toast.
    struct Case {
        const char* name;
        CoreStatus status;
        bool foreground;
        QStringList toasts;
        bool stopped;
    };
    const std::vector<Case> cases = {
        {"connected, in the background", CoreStatus::connected, false, {}, true},
        {"connected, in the foreground", CoreStatus::connected, true, {"core fell over"}, true},
        // A failed start's crash event arrives while connecting.
        {"connecting", CoreStatus::connecting, true, {}, false},
    };
    // One manager serves all cases, so state left by one case has to be cleared before the next.
    mount(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness->ui.toasts.clear();
        harness->ui.foreground = c.foreground;
        container().read(coreStatusProvider.notifier())->set(c.status);
        container().read(runTimeProvider.notifier())->set(4000);
        // The count of SIGTERMs runs on across the cases, so each compares with its own starting
        // value.
        const int terms = sigterms();
        // The core sends the crash event 20 ms after its start but keeps running and ignores
        // SIGTERM, so ending it needs the SIGKILL that follows.
        connectCore(
            {{"ignoreSigterm", true},
             {"events",
              Json::array({{{"afterMs", 20}, {"type", "crash"}, {"data", "core fell over"}}})}});
        ASSERT_TRUE(waitUntil([&] { return recorder.seen.contains("crash core fell over"); }));
        if (c.stopped) {
            ASSERT_TRUE(waitUntil([&] { return sigterms() == terms + 1; }));
            // The core ignores SIGTERM; its SIGKILL follows 3 s later.
            clock.advance(3s);
            ASSERT_TRUE(waitUntil([&] { return !controller->isCompleted(); }));
            EXPECT_EQ(container().read(coreStatusProvider), CoreStatus::disconnected);
            EXPECT_EQ(container().read(runTimeProvider), std::nullopt);
        } else {
            // While connecting, the crash event must leave everything as it was: no signal to the
            // core, the same status and the same run time.
            EXPECT_FALSE(waitUntil([&] { return sigterms() > terms; }, 200ms));
            EXPECT_EQ(container().read(coreStatusProvider), c.status);
            EXPECT_EQ(container().read(runTimeProvider), 4000);
            // Nothing has stopped the core in this case, so the test shuts it down itself; the
            // next case needs to start its own.
            std::optional<bool> stopped;
            auto stopping = keep(service->shutdown(), stopped);
            ASSERT_TRUE(waitUntil([&] { return sigterms() > terms; }));
            clock.advance(3s);
            ASSERT_TRUE(waitUntil([&] { return stopped.has_value(); }));
        }
        // The service's own crash event for the ended connection finds the core disconnected.
        ASSERT_TRUE(waitUntil([&] { return recorder.seen.contains("crash core done"); }));
        // Lets queued work run first, so a toast caused by the second crash event would be in the
        // list when it is compared.
        QCoreApplication::processEvents();
        EXPECT_EQ(toastTexts(), c.toasts);
        // The next case waits for the same texts and would otherwise be satisfied by this case's
        // entries.
        recorder.seen.clear();
    }
}

TEST_F(CoreManagerTest, AnotherCurrentProfileRunsOneFullSetupAfterTheNextFrame) {
    readyCore();
    mount(false);
    // Leaves marks that a full setup wipes: a stored delay, and a request list with a limit of
    // 1000 where the setup installs one of 500. The limit thus tells whether the setup has begun.
    const auto seed = [&] {
        container().read(delayDataSourceProvider.notifier())->setDelay(Delay{"node-a", "u", 90});
        container().read(requestsProvider.notifier())->set(FixedList<TrackerInfo>(1000));
    };
    seed();
    const int setups = count("setupConfig");
    // Before start-up has finished the switch waits for start-up's own apply.
    container().read(initProvider.notifier())->set(false);
    // The profile really changes to 2 here, but start-up is marked unfinished, so even after a
    // frame the marks remain.
    container().read(currentProfileIdProvider.notifier())->set(2);
    harness->ui.drawFrame();
    EXPECT_EQ(container().read(requestsProvider).maxLength(), 1000);

    container().read(initProvider.notifier())->set(true);
    // Writing the same id again is no change, so finishing start-up does not make up for the
    // switch skipped above.
    container().read(currentProfileIdProvider.notifier())->set(2);
    harness->ui.drawFrame();
    EXPECT_EQ(container().read(requestsProvider).maxLength(), 1000);

    // A real change after start-up. The marks stay until the frame is drawn, then the lists and
    // delays are reset together.
    container().read(currentProfileIdProvider.notifier())->set(1);
    EXPECT_EQ(container().read(requestsProvider).maxLength(), 1000);
    harness->ui.drawFrame();
    EXPECT_EQ(container().read(requestsProvider).maxLength(), 500);
    EXPECT_EQ(container().read(logsProvider).maxLength(), 500);
    EXPECT_TRUE(container().read(delayDataSourceProvider).isEmpty());
    ASSERT_TRUE(waitUntil([&] { return count("setupConfig") == setups + 1; }));
    // The setup must be over before the last check; another frame then shows that nothing is left
    // to run a second one.
    ASSERT_TRUE(waitUntil([&] { return !setup()->hasPendingApply(); }));
    harness->ui.drawFrame();
    EXPECT_FALSE(waitUntil([&] { return count("setupConfig") > setups + 1; }, 200ms));
}

}  // namespace
}  // namespace ostrune::test
