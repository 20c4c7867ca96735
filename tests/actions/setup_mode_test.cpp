// The outbound mode change through its exits, and the mode cycle, against the stand-in core.
#include <gtest/gtest.h>

#include "actions/common_action.h"
#include "setup_core_fixture.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// Prefix of the toast for a failed change. The tests append the error text, as in kRefused + "Bad
// state: no direct", so a wrong reason fails them as well as a missing toast.
const QString kRefused = QStringLiteral("无法切换代理模式：");

// The tests call changeMode or the actions that lead to it and compare the outcome with the stored
// mode, the toasts and the requests the core received. settle waits for a change to end, while
// keep starts one and fills an optional when it ends, so that a second change can begin meanwhile.
class SetupModeTest : public SetupCoreFixture {};

// The rows share one state and run in order: the third expects direct after a refused global
// because the second stored it, so moving a row changes what the others must expect.
TEST_F(SetupModeTest, BeforeStartUpOnlyRuleAndDirectAreStored) {
    // Clearing this flag is what makes global fail here; direct and rule are accepted without it.
    container().read(initProvider.notifier())->set(false);
    struct Case {
        Mode mode;
        bool result;
        Mode stored;
        QStringList toasts;
    };
    const std::vector<Case> cases = {
        {Mode::global, false, Mode::rule, {"请等待配置加载完成后再选择全局模式"}},
        {Mode::direct, true, Mode::direct, {}},
        {Mode::global, false, Mode::direct, {"请等待配置加载完成后再选择全局模式"}},
        {Mode::rule, true, Mode::rule, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.mode).toStdString());
        harness->ui.toasts.clear();
        EXPECT_EQ(settle(setup()->changeMode(c.mode)), c.result);
        EXPECT_EQ(storedMode(), c.stored);
        EXPECT_EQ(toastTexts(), c.toasts);
    }
    // The core gets the mode with the next apply, not now.
    EXPECT_TRUE(files.journal().empty());
}

TEST_F(SetupModeTest, GlobalWithoutAProfileFailsAndChangesNothing) {
    readyCore();
    // Counted after readyCore, whose own requests must not be mistaken for those of the change.
    const std::size_t before = requests().size();
    // The profile id is taken away once the core is ready, so the refusal comes from the missing
    // profile and not from start-up, whose toast has another text.
    container().read(currentProfileIdProvider.notifier())->set(std::nullopt);
    EXPECT_FALSE(settle(setup()->changeMode(Mode::global)));
    EXPECT_EQ(toastTexts(), QStringList{kRefused + "Bad state: 请先选择有效配置"});
    EXPECT_EQ(storedMode(), Mode::rule);
    // An equal count means the change gave up before its first request, so there is nothing to put
    // back in the core.
    EXPECT_EQ(requests().size(), before);
    EXPECT_TRUE(setup()->isSetupChainIdle());
}

// Each row starts from the mode the row before it stored, and that decides whether connections are
// touched: rule to global closes them, global to global does not, global to direct resets them
// because closeConnections is off, direct to direct leaves them alone, and direct to rule closes
// them again.
TEST_F(SetupModeTest, SuccessfulChangesWriteTheModeAndResetConnectionsOnlyWhenRoutingChanged) {
    readyCore();
    struct Case {
        Mode mode;
        bool closeConnections;
        std::vector<std::string> methods;
    };
    const std::vector<Case> cases = {
        // The exit is chosen from the profile's current group, set, confirmed and stored.
        {Mode::global,
         true,
         {"getProxies", "changeProxy", "getProxies", "updateConfig", "closeConnections"}},
        // The same mode and exit again: written, but no connection is touched.
        {Mode::global, true, {"getProxies", "changeProxy", "getProxies", "updateConfig"}},
        {Mode::direct, false, {"updateConfig", "resetConnections"}},
        {Mode::direct, false, {"updateConfig"}},
        {Mode::rule, true, {"updateConfig", "closeConnections"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(enumName(c.mode).toStdString());
        setCloseConnections(c.closeConnections);
        // Start index of this row: methodsFrom(before) leaves out the requests of earlier rows, so
        // each list in the table holds one change.
        const std::size_t before = requests().size();
        const qint64 checks = container().read(checkIpNumProvider);
        EXPECT_TRUE(settle(setup()->changeMode(c.mode)));
        EXPECT_EQ(methodsFrom(before), c.methods);
        EXPECT_EQ(modesSent().back(), enumName(c.mode).toStdString());
        EXPECT_EQ(storedMode(), c.mode);
        // The counter rises by one for a repeated mode too, so it follows successful changes and
        // not changes of routing.
        EXPECT_EQ(container().read(checkIpNumProvider), checks + 1);
        // A change to global has to agree in the core, the stored profile and the published
        // groups; a match in one says nothing about the other two.
        if (c.mode == Mode::global) {
            EXPECT_EQ(coreGlobalExit(), "Proxy");
            EXPECT_EQ(storedProfile().selectedMap.value("GLOBAL"), "Proxy");
            EXPECT_EQ(storedProfile().currentGroupName, "GLOBAL");
            bool published = false;
            for (const Group& group : container().read(groupsProvider))
                published = published || (group.name == "GLOBAL" && group.now == "Proxy");
            EXPECT_TRUE(published);
        }
    }
    EXPECT_TRUE(harness->ui.toasts.isEmpty());
}

TEST_F(SetupModeTest, ARefusedModeIsReportedAndTheOldModeAndExitGoBack) {
    readyCore({{"refuseModes", {{"global", "mode global refused"}}}});
    const std::optional<QString> exitBefore = coreGlobalExit();
    // The old exit must exist and differ from "Proxy", the one the change picks. Otherwise the
    // comparison after the failure would hold even if nothing had been put back.
    ASSERT_TRUE(exitBefore.has_value());
    ASSERT_NE(exitBefore, "Proxy");
    const std::size_t before = requests().size();

    EXPECT_FALSE(settle(setup()->changeMode(Mode::global)));
    EXPECT_EQ(toastTexts(), QStringList{kRefused + "Bad state: mode global refused"});
    // The refused write, then the stored mode written back and the old exit put back.
    EXPECT_EQ(methodsFrom(before),
              (std::vector<std::string>{"getProxies", "changeProxy", "getProxies", "updateConfig",
                                        "updateConfig", "changeProxy", "getProxies"}));
    EXPECT_EQ(modesSent(), (std::vector<std::string>{"global", "rule"}));
    EXPECT_EQ(coreGlobalExit(), exitBefore);
    EXPECT_EQ(storedMode(), Mode::rule);
    // A GLOBAL entry here would mean that the exit was stored before the core accepted the mode
    // and was not taken back.
    EXPECT_FALSE(storedProfile().selectedMap.contains("GLOBAL"));
    EXPECT_EQ(storedProfile().currentGroupName, "Proxy");
    EXPECT_TRUE(setup()->isSetupChainIdle());
}

TEST_F(SetupModeTest, ARestoreTheCoreRefusesIsListedInTheRestoreToast) {
    // Both the wanted mode and the old one are refused, so the change fails and then its restore
    // fails too. Each failure gets its own toast, in that order, and the stored mode is still rule
    // although the core did not confirm it.
    readyCore({{"refuseModes", {{"direct", "no direct"}, {"rule", "no rule"}}}});
    EXPECT_FALSE(settle(setup()->changeMode(Mode::direct)));
    EXPECT_EQ(toastTexts(),
              (QStringList{kRefused + "Bad state: no direct",
                           "代理状态恢复未确认：Bad state: 原模式恢复未确认：no rule"}));
    EXPECT_EQ(modesSent(), (std::vector<std::string>{"direct", "rule"}));
    EXPECT_EQ(storedMode(), Mode::rule);
}

TEST_F(SetupModeTest, ANewerChangeOvertakesTheFirstWhichRestoresBeforeReleasingTheChain) {
    // The delay keeps the first updateConfig unanswered long enough for the second change to
    // start.
    readyCore({{"methods", {{"updateConfig", {{"delayMs", 200}}}}}});
    std::optional<bool> first;
    std::optional<bool> second;
    auto running = keep(setup()->changeMode(Mode::direct), first);
    // The first mode must have reached the core before the second change starts; with nothing
    // sent, there would be nothing to restore.
    ASSERT_TRUE(waitUntil([&] { return count("updateConfig") == 1; }));
    auto overtaking = keep(setup()->changeMode(Mode::global), second);
    ASSERT_TRUE(waitUntil([&] { return first.has_value() && second.has_value(); }));
    // Being overtaken gives false like a failure, though no toast reports it.
    EXPECT_FALSE(*first);
    EXPECT_TRUE(*second);
    // The overtaken change writes the stored mode back before the second one starts.
    EXPECT_EQ(modesSent(), (std::vector<std::string>{"direct", "rule", "global"}));
    EXPECT_EQ(storedMode(), Mode::global);
    // Only the change still current reports.
    EXPECT_TRUE(harness->ui.toasts.isEmpty());
}

TEST_F(SetupModeTest, StoppingTheProxyWhileAChangeWaitsForTheChainGivesUpWithoutRestoring) {
    readyCore({{"methods", {{"updateConfig", {{"delayMs", 200}}}}}});
    std::optional<bool> first;
    std::optional<bool> second;
    auto running = keep(setup()->changeMode(Mode::direct), first);
    ASSERT_TRUE(waitUntil([&] { return count("updateConfig") == 1; }));
    auto waiting = keep(setup()->changeMode(Mode::global), second);
    std::optional<bool> stopped;
    auto stopping = keep(setup()->updateStatus(false), stopped);
    ASSERT_TRUE(waitUntil([&] { return first && second && stopped; }));
    EXPECT_FALSE(*first);
    EXPECT_FALSE(*second);
    // Neither the mode written nor a restore of it: the run it belonged to is over.
    EXPECT_EQ(modesSent(), std::vector<std::string>{"direct"});
    // A change to global chooses its exit before it sends the mode, so the absence of changeProxy
    // shows that the waiting one gave up before its first write.
    EXPECT_EQ(count("changeProxy"), 0);
    EXPECT_EQ(storedMode(), Mode::rule);
    EXPECT_TRUE(harness->ui.toasts.isEmpty());
}

TEST_F(SetupModeTest, TheModeCycleStartsTheChangeToTheNextMode) {
    // Before start-up a change to global shows its toast, so the requested mode is visible.
    container().read(initProvider.notifier())->set(false);
    struct Case {
        Mode stored;
        Mode expected;
        QStringList toasts;
        qint64 changesStarted;
    };
    // The cycle runs rule, global, direct, rule. In the first row global is asked for and refused,
    // so rule stays stored, yet the counter still rises by one.
    const std::vector<Case> cases = {
        {Mode::rule, Mode::rule, {"请等待配置加载完成后再选择全局模式"}, 1},
        {Mode::global, Mode::direct, {}, 1},
        {Mode::direct, Mode::rule, {}, 1},
        // Not one of the three: nothing happens.
        {static_cast<Mode>(7), static_cast<Mode>(7), {}, 0},
    };
    const auto common = container().read(commonActionProvider.notifier());
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stored));
        harness->ui.toasts.clear();
        // The mode is written straight into the configuration, since changeMode would refuse
        // global before start-up.
        container().read(patchClashConfigProvider.notifier())->update([&](PatchClashConfig p) {
            p.mode = c.stored;
            return p;
        });
        // Read after that write, so the difference belongs to updateMode alone.
        const qint64 before = setup()->modeChangeCounter();
        common->updateMode();
        // Started, not awaited: a change before start-up ends at once.
        EXPECT_EQ(storedMode(), c.expected);
        EXPECT_EQ(toastTexts(), c.toasts);
        EXPECT_EQ(setup()->modeChangeCounter(), before + c.changesStarted);
    }
}

TEST_F(SetupModeTest, TheStartToggleAsksForTheOtherRunState) {
    readyCore();
    const auto common = container().read(commonActionProvider.notifier());
    struct Case {
        std::optional<qint64> runTime;
        bool intent;
        const char* listenerCall;
    };
    for (const Case& c :
         {Case{std::nullopt, true, "startListener"}, Case{5000, false, "stopListener"}}) {
        SCOPED_TRACE(c.listenerCall);
        // The run time picks the direction: none means stopped, so the toggle starts the listener;
        // 5000 means running, so it stops it.
        container().read(runTimeProvider.notifier())->set(c.runTime);
        common->updateStart();
        // Started, not awaited.
        EXPECT_EQ(setup()->runIntent(), c.intent);
        ASSERT_TRUE(waitUntil([&] { return count(c.listenerCall) == 1; }));
        // The second row overwrites the run time, so the work of the first toggle has to be over
        // before that.
        ASSERT_TRUE(waitUntil([&] { return setup()->isListenerChainIdle(); }));
    }
}

}  // namespace
}  // namespace ostrune::test
