// Switching the proxy on and off, the one-second ticker, start-up's decision and the core
// connection, end to end against the stand-in core in virtual time.
#include <gtest/gtest.h>

#include "providers/derived.h"
#include "setup_fixture.h"

namespace ostrune::test {
namespace {

class RunStateTest : public SetupFixture {
protected:
    // Replays the whole request log, so the last startListener or stopListener decides: start,
    // start, stop gives false. It tells what the core was asked, not what it answered, so a
    // refused start still counts as open.
    bool listening() const {
        int open = 0;
        for (const auto& request : requests()) {
            const std::string method = request.value("method", "");
            if (method == "startListener")
                open = 1;
            if (method == "stopListener")
                open = 0;
        }
        return open == 1;
    }
    // Lets replies already on their way arrive.
    void settleReplies() {
        (void)waitUntil([] { return false; }, 100ms);
    }
};

TEST_F(RunStateTest, OnWithTheChannelDownRestartsTheCoreFirst) {
    // Only the script is set here and the core is not started, so the single initClash counted
    // below comes from updateStatus itself.
    setScript(nlohmann::ordered_json::object());
    addProfile(1);
    // Set by hand because readyCore is not called; while it is false, updateStatus(true) just
    // returns false, as the next test shows.
    container().read(initProvider.notifier())->set(true);
    ASSERT_FALSE(controller->isCompleted());
    EXPECT_TRUE(drive(setup()->updateStatus(true)));
    EXPECT_EQ(container().read(coreStatusProvider), CoreStatus::connected);
    EXPECT_EQ(count("initClash"), 1);
    EXPECT_EQ(count("setupConfig"), 1);
    EXPECT_EQ(count("startListener"), 1);
    EXPECT_TRUE(setup()->isStart());
    EXPECT_TRUE(setup()->isTicking());
    EXPECT_TRUE(container().read(isStartProvider));
}

TEST_F(RunStateTest, BeforeStartUpHasFinishedOnlyTheStartUpPathStarts) {
    readyCore();
    addProfile(1);
    container().read(initProvider.notifier())->set(false);
    EXPECT_FALSE(drive(setup()->updateStatus(true)));
    EXPECT_EQ(count("setupConfig"), 0);
    // SetUp left the flag true and the refused call must not spend it; the start-up call further
    // down clears it.
    EXPECT_TRUE(globalState().startOnLaunch);

    QList<bool> busy;
    // Collects the changes, because the flag may be raised and dropped again before drive returns
    // and a single read afterwards could miss it.
    auto watch =
        container().listen(loadingProvider(LoadingTag::proxies), [&](bool on) { busy << on; });
    EXPECT_TRUE(drive(setup()->updateStatus(true, true)));
    EXPECT_FALSE(globalState().startOnLaunch);
    EXPECT_TRUE(busy.contains(true)) << "the busy flag is raised on the start-up path";
    EXPECT_EQ(count("setupConfig"), 1);
    EXPECT_TRUE(listening());
    watch.close();
}

TEST_F(RunStateTest, AnExcludedWifiAppliesAndTicksWithoutListeners) {
    readyCore();
    addProfile(1);
    container().read(excludeSSIDsProvider.notifier())->set({QStringLiteral("Cafe")});
    container().read(currentSSIDProvider.notifier())->set(QStringLiteral("Cafe"));
    EXPECT_TRUE(drive(setup()->updateStatus(true)));
    EXPECT_EQ(count("setupConfig"), 1);
    EXPECT_EQ(count("startListener"), 0);
    EXPECT_TRUE(setup()->isTicking());
    // Zero and not nullopt, which is the value when off: the run counts as begun even without
    // listeners, and no full second has ticked yet.
    EXPECT_EQ(container().read(runTimeProvider), 0);
}

TEST_F(RunStateTest, OffDuringTheApplyEndsClosed) {
    // The delayed getConfig reply keeps the apply open long enough for off to arrive in the middle
    // of it.
    readyCore({{"methods", {{"getConfig", {{"delayMs", 300}}}}}});
    addProfile(1);
    auto on = start(setup()->updateStatus(true));
    awaitRequest("getConfig");
    EXPECT_TRUE(drive(setup()->updateStatus(false)));
    EXPECT_FALSE(finish(*on));
    EXPECT_EQ(setup()->startTimeMs(), std::nullopt);
    EXPECT_FALSE(setup()->isTicking());
    // The apply ends after getConfig and does not reach setupConfig. Off still sends its
    // stopListener although no listener was started, so that count is 1 and not 0.
    EXPECT_EQ(count("setupConfig"), 0);
    EXPECT_EQ(count("startListener"), 0);
    EXPECT_EQ(count("stopListener"), 1);
    EXPECT_TRUE(setup()->isListenerChainIdle());
}

TEST_F(RunStateTest, TwoQuickOnsShareTheApplyAndKeepOneTicker) {
    readyCore();
    addProfile(1);
    auto first = start(setup()->updateStatus(true));
    auto second = start(setup()->updateStatus(true));
    EXPECT_TRUE(finish(*first));
    EXPECT_TRUE(finish(*second));
    // The second call joins the apply under way but still sends its own startListener, which gives
    // one setupConfig and two listener requests.
    EXPECT_EQ(count("setupConfig"), 1);
    EXPECT_EQ(count("startListener"), 2);
    const std::optional<qint64> started = setup()->startTimeMs();
    ASSERT_TRUE(started.has_value());
    // Traffic reads already sent must be in the log before the baseline is taken, or a late one
    // would be counted as a tick.
    settleReplies();
    const int reads = count("getTraffic");
    clock.advance(1s);
    settleReplies();
    EXPECT_EQ(count("getTraffic") - reads, 1) << "one ticker";
    // A start while on keeps the first start time.
    EXPECT_TRUE(drive(setup()->updateStatus(true)));
    EXPECT_EQ(setup()->startTimeMs(), started);
}

TEST_F(RunStateTest, OffResetsTheFiguresAndLeavesTheCoreRunning) {
    readyCore(
        {{"traffic", {{"up", 5}, {"down", 7}}}, {"totalTraffic", {{"up", 50}, {"down", 70}}}});
    addProfile(1);
    EXPECT_TRUE(drive(setup()->updateStatus(true)));
    clock.advance(1s);
    // The totals come with a reply from the core, so moving the clock alone is not enough. The
    // checks for zero after off need figures that were filled first.
    ASSERT_TRUE(waitUntil([&] { return container().read(totalTrafficProvider).up == 50; }));
    EXPECT_FALSE(container().read(trafficsProvider).isEmpty());
    EXPECT_TRUE(drive(setup()->updateStatus(false)));
    EXPECT_EQ(container().read(totalTrafficProvider), (Traffic{0, 0}));
    EXPECT_TRUE(container().read(trafficsProvider).isEmpty());
    EXPECT_EQ(container().read(runTimeProvider), std::nullopt);
    EXPECT_FALSE(setup()->isTicking());
    EXPECT_TRUE(controller->isCompleted());
    EXPECT_FALSE(listening());
    // Waited for instead of counted, so the test does not depend on the request having arrived
    // when updateStatus returns.
    awaitRequest("resetTraffic");
    EXPECT_TRUE(toasts().isEmpty());
}

TEST_F(RunStateTest, ARefusedListenerClearsTheRun) {
    readyCore({{"methods", {{"startListener", {{"data", false}}}}}});
    addProfile(1);
    // Seeded so that the empty list checked below shows the failed start cleared it.
    container().read(activeLaneRoutesProvider.notifier())->replace({{LaneScene::ai, "Proxy"}});
    EXPECT_FALSE(drive(setup()->updateStatus(true)));
    EXPECT_EQ(count("startListener"), 1);
    EXPECT_FALSE(setup()->isStart());
    EXPECT_FALSE(setup()->isTicking());
    EXPECT_EQ(container().read(runTimeProvider), std::nullopt);
    EXPECT_TRUE(container().read(activeLaneRoutesProvider).isEmpty());
    EXPECT_TRUE(setup()->runIntent()) << "the wish stays";
}

TEST_F(RunStateTest, AnUnconfirmedStopEndsOffWithAWarning) {
    readyCore({{"methods", {{"stopListener", {{"behavior", "silent"}}}}}});
    addProfile(1);
    EXPECT_TRUE(drive(setup()->updateStatus(true)));
    // Started rather than driven: drive gives up after 600 steps of 10 ms, 6 virtual seconds, so
    // the long wait is crossed with one jump of the clock instead.
    auto off = start(setup()->updateStatus(false));
    awaitRequest("stopListener");
    clock.advance(181s);
    // A missing acknowledgement does not fail the off: it returns true and the run is cleared,
    // while the toast and the console carry the warning.
    EXPECT_TRUE(finish(*off));
    EXPECT_EQ(toasts(), QStringList{"Core did not acknowledge stopListener"});
    EXPECT_TRUE(consoleHas("Core did not acknowledge stopListener"));
    EXPECT_FALSE(setup()->isStart());
}

// ---- the ticker ----

TEST_F(RunStateTest, AHungTrafficReadIsNotRepeated) {
    readyCore({{"methods", {{"getTraffic", {{"behavior", "silent"}}}}}});
    addProfile(1);
    EXPECT_TRUE(drive(setup()->updateStatus(true)));
    // Advances one second at a time with a pause for replies, so each of the five ticks has its
    // own chance to send another read.
    for (int i = 0; i < 5; ++i) {
        clock.advance(1s);
        settleReplies();
    }
    // The first read gets no answer and stays in flight, so the four later ticks skip theirs. The
    // run time does not wait for it and reaches 5 x 1000 = 5000 ms.
    EXPECT_EQ(count("getTraffic"), 1);
    EXPECT_EQ(container().read(runTimeProvider), 5000) << "the run time still ticks";
    EXPECT_TRUE(common()->isTrafficReadInFlight());
}

TEST_F(RunStateTest, TheRunTimeIgnoresTheWallClock) {
    readyCore();
    addProfile(1);
    EXPECT_TRUE(drive(setup()->updateStatus(true)));
    const qint64 atStart = clock.elapsedMs();
    clock.advance(2s);
    // A run time taken from the wall clock would end near 3 s - 3600 s = -3597 s; taken from
    // elapsed time it stays at 2000 + 1000 = 3000 ms.
    clock.stepWallClock(-std::chrono::hours(1));
    clock.advance(1s);
    EXPECT_EQ(container().read(runTimeProvider), clock.elapsedMs() - atStart);
    EXPECT_GE(*container().read(runTimeProvider), 3000);
    EXPECT_TRUE(container().read(isStartProvider));
}

// ---- start-up's decision ----

struct InitCase {
    // Names the case in the test output. The two flags after it are the inputs, the remaining
    // fields the expected outcome.
    const char* name;
    bool startOnLaunch;
    bool autoRun;
    // The setupConfig requests expected: 1 even when the proxy stays off, as a start-up that goes
    // ahead applies the profile either way.
    int setups;
    bool on;
    const char* line;
};

class InitStatusTest : public RunStateTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitStatusTest, DecidesOnce) {
    const InitCase c = GetParam();
    readyCore();
    addProfile(1);
    // Takes back the mark set by readyCore, so that initStatus runs as it does before start-up has
    // finished.
    container().read(initProvider.notifier())->set(false);
    globalState().startOnLaunch = c.startOnLaunch;
    updateAppSetting([&](AppSettingProps& p) { p.autoRun = c.autoRun; });
    drive(setup()->initStatus());
    EXPECT_TRUE(consoleHas(QString::fromUtf8(c.line)));
    EXPECT_EQ(count("setupConfig"), c.setups);
    EXPECT_EQ(setup()->isStart(), c.on);
    EXPECT_EQ(listening(), c.on);
    EXPECT_EQ(setup()->runIntent(), c.on);
}

// flagCleared keeps autoRun true to show that the cleared flag wins and nothing is applied.
// autoRunOff applies once and stays off; autoRunOn applies once and listens.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitStatusTest,
    ::testing::Values(InitCase{"flagCleared", false, true, 0, false, "init status cancel"},
                      InitCase{"autoRunOff", true, false, 1, false, "init status"},
                      InitCase{"autoRunOn", true, true, 1, true, "init status"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the core connection ----

TEST_F(RunStateTest, AConnectionShowsAfter300ms) {
    setScript(nlohmann::ordered_json::object());
    auto connecting = start(coreAction()->connectCore());
    // QCoro tasks run at once up to their first suspension, so the status has already changed when
    // start returns.
    EXPECT_EQ(container().read(coreStatusProvider), CoreStatus::connecting);
    const qint64 took =
        stepUntil([&] { return container().read(coreStatusProvider) == CoreStatus::connected; });
    // stepUntil counts virtual time in steps of 10 ms, so the upper bound leaves room for a few
    // steps spent waiting for real events.
    EXPECT_GE(took, 300);
    EXPECT_LT(took, 400);
    EXPECT_TRUE(finish(*connecting));
}

TEST_F(RunStateTest, AMissingCoreExecutableIsShown) {
    setScript(nlohmann::ordered_json::object());
    coreProgram = home.file(QStringLiteral("no-such-core"));
    EXPECT_FALSE(drive(coreAction()->connectCore()));
    EXPECT_EQ(container().read(coreStatusProvider), CoreStatus::disconnected);
    ASSERT_EQ(toasts().size(), 1);
    EXPECT_TRUE(toasts().first().startsWith("Core startup failed: "))
        << toasts().first().toStdString();
}

TEST_F(RunStateTest, AnInitialisedCoreIsNotInitialisedAgain) {
    readyCore();
    addProfile(1);
    ASSERT_TRUE(drive(setup()->applyProfileChecked(true)));
    // Emptied so that groups found at the end must have been loaded by initCore.
    container().read(groupsProvider.notifier())->set({});
    EXPECT_TRUE(drive(coreAction()->initCore()));
    EXPECT_EQ(count("initClash"), 1);
    EXPECT_FALSE(consoleHas("init result"));
    EXPECT_FALSE(container().read(groupsProvider).isEmpty()) << "its groups were reloaded";
}

TEST_F(RunStateTest, TwoRestartsShareOneReplacementAndLeaveTheProxyOff) {
    readyCore();
    addProfile(1);
    // readyCore has already sent one initClash, so restarts are counted as a difference: one
    // shared replacement takes the count from 1 to 2.
    const int starts = count("initClash");
    auto first = start(coreAction()->restartCore());
    auto second = start(coreAction()->restartCore());
    EXPECT_TRUE(finish(*first));
    EXPECT_TRUE(finish(*second));
    EXPECT_EQ(count("initClash") - starts, 1);
    // Off before: the profile applied with force, the proxy still off.
    EXPECT_EQ(count("setupConfig"), 1);
    EXPECT_FALSE(listening());
    EXPECT_FALSE(setup()->isStart());
    EXPECT_FALSE(coreAction()->isRestartInFlight());
}

TEST_F(RunStateTest, ARestartWhileOnSwitchesOnAgain) {
    readyCore();
    addProfile(1);
    EXPECT_TRUE(drive(setup()->updateStatus(true)));
    // Makes the old run time 3000 ms, so a value below 1000 after the restart cannot have been
    // carried over.
    clock.advance(3s);
    EXPECT_TRUE(drive(coreAction()->restartCore()));
    EXPECT_TRUE(setup()->isStart());
    EXPECT_LT(*container().read(runTimeProvider), 1000) << "the run time starts from zero";
    EXPECT_EQ(count("startListener"), 2);
}

TEST_F(RunStateTest, AuthorisationDuringAReplacementReplacesOnceMore) {
    readyCore();
    addProfile(1);
    const int starts = count("initClash");
    auto restart = start(coreAction()->restartCore());
    // The two calls must overlap for this test to mean anything, so the first replacement has to
    // be in flight before the second call is made.
    ASSERT_TRUE(coreAction()->isReplacementInFlight());
    auto authorised = start(coreAction()->restartAfterAuthorization());
    // The first restart gives way to the second, which restores the proxy on the new copy.
    EXPECT_FALSE(finish(*restart));
    EXPECT_TRUE(finish(*authorised));
    // Two plain restarts share one replacement, but this pair makes two. One setupConfig for both
    // shows that the restart which gave way did not apply the profile as well, and it shows no
    // toast either.
    EXPECT_EQ(count("initClash") - starts, 2);
    EXPECT_EQ(count("setupConfig"), 1);
    EXPECT_TRUE(toasts().isEmpty()) << toasts().join(", ").toStdString();
}

}  // namespace
}  // namespace ostrune::test
