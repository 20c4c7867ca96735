// When applies and hot updates of the running core happen, against the stand-in core.
#include <gtest/gtest.h>

#include "setup_core_fixture.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// Two kinds of waiting meet here: clock.advance expires the debounce, and waitUntil lets the core
// answer. A short waitUntil expected to be false shows that nothing was sent yet. Request counts
// run on through a test, so a test notes the count first and then waits for one more.
class SetupSchedulingTest : public SetupCoreFixture {
protected:
    // The requests that write to the core, in order.
    std::vector<std::string> coreWrites() const {
        std::vector<std::string> out;
        // Reads such as getConfig are dropped, and so is changeProxy; a test that cares about the
        // exit has to look at methodsFrom itself.
        for (const std::string& method : methodsFrom()) {
            if (method == "setupConfig" || method == "updateConfig" ||
                method == "closeConnections" || method == "resetConnections")
                out.push_back(method);
        }
        return out;
    }
    void setTun(bool enable) {
        container().read(patchClashConfigProvider.notifier())->update([enable](PatchClashConfig p) {
            p.tun.enable = enable;
            return p;
        });
    }
};

TEST_F(SetupSchedulingTest, AHotUpdateWaitsForThePendingApplyAndQueuesBehindAModeChange) {
    // The slow setupConfig holds the apply open while the mode change and the hot update are asked
    // for.
    readyCore({{"methods", {{"setupConfig", {{"delayMs", 300}}}}}});
    setCloseConnections(true);
    const std::size_t writesBefore = coreWrites().size();
    std::optional<bool> applied;
    std::optional<bool> changed;
    auto applying = keep(setup()->applyProfileChecked(true), applied);
    ASSERT_TRUE(setup()->hasPendingApply());
    auto changing = keep(setup()->changeMode(Mode::direct), changed);
    setup()->updateConfigDebounce();
    // This expires the debounce, so the hot update is due while earlier work may still be waiting;
    // the order checked below comes from queueing and not from the timer.
    clock.advance(600ms);
    ASSERT_TRUE(waitUntil([&] { return applied && changed && count("updateConfig") == 2; }));
    ASSERT_TRUE(waitUntil([&] { return setup()->isSetupChainIdle(); }));
    EXPECT_TRUE(*applied);
    EXPECT_TRUE(*changed);
    const std::vector<std::string> all = coreWrites();
    const std::vector<std::string> writes(all.begin() + static_cast<std::ptrdiff_t>(writesBefore),
                                          all.end());
    EXPECT_EQ(writes, (std::vector<std::string>{"setupConfig", "updateConfig", "closeConnections",
                                                "updateConfig"}));
    // Both requests carry direct: the hot update takes the mode when its turn comes. Sent ahead of
    // the change, it would have carried rule.
    EXPECT_EQ(modesSent(), (std::vector<std::string>{"direct", "direct"}));
    EXPECT_TRUE(harness->ui.toasts.isEmpty());
}

TEST_F(SetupSchedulingTest, ARefusedHotUpdateIsShownAndTheChainMovesOn) {
    readyCore({{"refuseModes", {{"rule", "rule refused"}}}});
    setup()->updateConfigDebounce();
    // 599 ms and then 1 ms bracket the 600 ms debounce: nothing may go out at 599.
    clock.advance(599ms);
    EXPECT_FALSE(waitUntil([&] { return count("updateConfig") > 0; }, 100ms));
    clock.advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !harness->ui.toasts.isEmpty(); }));
    // A refused hot update shows the core's text as it is, without the prefix a failed mode change
    // gets.
    EXPECT_EQ(toastTexts(), QStringList{"rule refused"});
    EXPECT_TRUE(setup()->isSetupChainIdle());
    // The next write to the core is not held up.
    EXPECT_TRUE(settle(setup()->changeMode(Mode::direct)));
    EXPECT_EQ(modesSent(), (std::vector<std::string>{"rule", "direct"}));
}

TEST_F(SetupSchedulingTest, TunSwitchedOnGivesOneForcedApplyInsteadOfAnUpdate) {
    readyCore();
    // Applied once before the switch, so that turning tun on is a difference from the last applied
    // configuration.
    ASSERT_TRUE(settle(setup()->applyProfileChecked(true)));
    const int setups = count("setupConfig");
    // Several changes in a row give one run.
    setTun(true);
    clock.advance(300ms);
    // Both calls at 300 ms restart the 600 ms wait, so the next advance, to 900 ms, is just enough
    // for the run.
    setup()->updateConfigDebounce();
    setup()->updateConfigDebounce();
    clock.advance(600ms);
    ASSERT_TRUE(waitUntil([&] { return count("setupConfig") == setups + 1; }));
    ASSERT_TRUE(waitUntil([&] { return !setup()->hasPendingApply(); }));
    EXPECT_EQ(count("updateConfig"), 0);
    EXPECT_TRUE(setup()->appliedTunEnable());
    EXPECT_TRUE(harness->ui.toasts.isEmpty());
}

TEST_F(SetupSchedulingTest, AFullSetupAfterStartUpEmptiesTheDelaysAppliesWithForceAndCutsTheLists) {
    readyCore();
    const auto seed = [&] {
        container().read(delayDataSourceProvider.notifier())->setDelay(Delay{"node-a", "u", 90});
        container().read(logsProvider.notifier())->set(FixedList<Log>(1000));
        container().read(requestsProvider.notifier())->set(FixedList<TrackerInfo>(1000));
    };
    seed();
    container().read(initProvider.notifier())->set(false);
    // With the start-up flag off, fullSetup has no effect: the delay stays and the log keeps its
    // limit of 1000.
    setup()->fullSetup();
    EXPECT_FALSE(waitUntil([&] { return count("setupConfig") > 1; }, 200ms));
    EXPECT_FALSE(container().read(delayDataSourceProvider).isEmpty());
    EXPECT_EQ(container().read(logsProvider).maxLength(), 1000);

    container().read(initProvider.notifier())->set(true);
    // The core gets the configuration first; without this, the later setupConfig would not prove
    // that the apply was forced.
    ASSERT_TRUE(settle(setup()->applyProfileChecked(true)));
    const int setups = count("setupConfig");
    seed();
    setup()->fullSetup();
    // Checked without waiting: the delays are emptied and the lists cut before fullSetup returns,
    // while the apply runs on.
    EXPECT_TRUE(container().read(delayDataSourceProvider).isEmpty());
    EXPECT_EQ(container().read(logsProvider).maxLength(), 500);
    EXPECT_EQ(container().read(requestsProvider).maxLength(), 500);
    // The configuration is unchanged, yet the forced apply sends it again.
    ASSERT_TRUE(waitUntil([&] { return count("setupConfig") == setups + 1; }));
    ASSERT_TRUE(waitUntil([&] { return !setup()->hasPendingApply(); }));
}

TEST_F(SetupSchedulingTest, AnApplyAfterTheNextFrameStopsAtTheHashWhenNothingChanged) {
    readyCore();
    ASSERT_TRUE(settle(setup()->applyProfileChecked(true)));
    const int setups = count("setupConfig");
    // getConfig marks the rebuilding of the profile and setupConfig its sending, so the two counts
    // tell how far the apply got.
    const int reads = count("getConfig");
    setup()->autoApplyProfile();
    EXPECT_FALSE(waitUntil([&] { return count("getConfig") > reads; }, 100ms));
    harness->ui.drawFrame();
    // The profile is built again, then found unchanged.
    ASSERT_TRUE(waitUntil([&] { return count("getConfig") == reads + 1; }));
    ASSERT_TRUE(waitUntil([&] { return !setup()->hasPendingApply(); }));
    // Compared once nothing is pending; any earlier, a setupConfig still to come would be missed.
    EXPECT_EQ(count("setupConfig"), setups);
    EXPECT_TRUE(harness->ui.toasts.isEmpty());
}

TEST_F(SetupSchedulingTest, APreviewGivesTheFinalTextOrAToastAndNothing) {
    readyCore();
    // Profiles 2 and 3 both get a database record, but 3 gets no file, so it fails for want of the
    // file and not of the record.
    for (qint64 id : {2, 3}) {
        Profile profile;
        profile.id = id;
        profile.label = QStringLiteral("p%1").arg(id);
        runTask(db->profiles.put(ProfilesCompanionExt::toCompanion(profile)));
    }
    // The opening bracket has no partner, so parsing this YAML fails.
    writeFile(QStringLiteral("profiles/2.yaml"), "proxies: [\n  - {name: a\n");
    struct Case {
        qint64 id;
        bool text;
        bool toast;
    };
    // 1: the stored profile; 2: a file the core cannot parse; 3: no file at all.
    for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{3, false, true}}) {
        SCOPED_TRACE(c.id);
        harness->ui.toasts.clear();
        // An empty string stands for failure, and the toast carries the reason.
        const QString yaml = settle(setup()->getProfileWithId(c.id));
        EXPECT_EQ(!yaml.isEmpty(), c.text);
        if (c.text)
            EXPECT_TRUE(yaml.contains("node-a"));
        // Asserted rather than expected, since the check below indexes the first toast.
        ASSERT_EQ(harness->ui.toasts.size(), c.toast ? 1 : 0);
        if (c.toast)
            EXPECT_FALSE(harness->ui.toasts[0].text.isEmpty());
    }
}

}  // namespace
}  // namespace ostrune::test
