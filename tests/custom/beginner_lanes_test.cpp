// Lanes, the AI-lane watchdog and backup tests of other profiles.
#include <gtest/gtest.h>

#include "actions/profiles_action.h"
#include "beginner_controller_fixture.h"
#include "custom/beginner/beginner_display.h"
#include "custom/smart_proxy/automatic_selection.h"
#include "models/service_addresses.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// Profile 1 with American nodes; US-2 sits in two groups, the first of them.
const char* kWithUs = R"(mixed-port: 7890
proxies:
  - {name: US-1, type: ss, server: u1.example, port: 1}
  - {name: US-2, type: ss, server: u2.example, port: 1}
  - {name: US-3, type: ss, server: u3.example, port: 1}
  - {name: US-4, type: ss, server: u4.example, port: 1}
  - {name: HK-A1, type: ss, server: a1.example, port: 1}
proxy-groups:
  - {name: US more, type: select, proxies: [US-2, US-1]}
  - {name: 美国节点, type: select, proxies: [US-1, US-2, US-3, US-4]}
  - {name: 香港节点, type: select, proxies: [HK-A1]}
rules:
  - MATCH,香港节点
)";

// kReplaced names US-4, so it matches only when the watchdog settles on that node.
const QString kReplaced = QStringLiteral("AI 专线节点异常，已自动切到同国家节点「US-4」");
const QString kManual = QStringLiteral("AI 专线：当前手动节点不可用，请检查或更换节点");

// The country is stated here and not worked out from the node's name. The watchdog looks for a
// replacement within this country.
SmartProxyCandidate us(const char* group, const char* node) {
    return SmartProxyCandidate{.profileId = QStringLiteral("1"),
                               .groupName = QString::fromUtf8(group),
                               .proxyName = QString::fromUtf8(node),
                               .countryCode = QStringLiteral("US"),
                               .providerName = std::nullopt};
}

// Drives the lanes by hand: a test chooses a node, then calls probeAi() once for each watchdog
// round it wants.
class BeginnerControllerLanesTest : public BeginnerControllerFixture {
protected:
    // readyHome() with profile 1 holding American nodes, applied.
    void readyLanes(const Json& script = Json::object()) {
        // A failed ASSERT inside readyHome() leaves only that function, so the failure has to be
        // looked for here before going on with a home that is not ready.
        readyHome(script);
        if (HasFatalFailure())
            return;
        writeFile(QStringLiteral("profiles/1.yaml"), kWithUs);
        // The file is rewritten after the home is up, so the profile must be applied again before
        // its American groups can be chosen from.
        ASSERT_TRUE(settle(setup()->applyProfileChecked(true, true)));
        // Moves the start of what tested() reports past the requests made during setup.
        mark = requests().size();
    }
    // Reads the lane afresh on each call and is empty when the scene has none, so tests assert the
    // lane and its target before following them.
    std::optional<ProxyLane> ai() { return home()->laneOf(LaneScene::ai); }
    void probeAi() { settle(home()->probeAiLane()); }
};

TEST_F(BeginnerControllerLanesTest, EnablingPicksTheScenesCountryElseTheFirstOfAll) {
    readyLanes();
    EXPECT_TRUE(settle(home()->enableLane(LaneScene::ai)));
    ASSERT_TRUE(ai() && ai()->target);
    EXPECT_TRUE(ai()->enable);
    // Groups are walked in the profile's order, then the nodes within each. "US more" comes first
    // and begins with US-2, so US-2 wins although the larger group begins with US-1.
    EXPECT_EQ(ai()->target->proxyName, QStringLiteral("US-2"));
    EXPECT_EQ(ai()->target->type, BeginnerProxyTargetType::autoCountry);
    EXPECT_EQ(toastTexts().last(), QStringLiteral("AI 专线已开启 · 出口 US-2"));
    EXPECT_TRUE(settle(home()->enableLane(LaneScene::direct)));
    EXPECT_EQ(toastTexts().last(), QStringLiteral("国内直连已开启"));
    const std::optional<ProxyLane> direct = home()->laneOf(LaneScene::direct);
    ASSERT_TRUE(direct);
    // The direct lane is complete without a target, so code that reads lanes must not take an
    // enabled one to have a node.
    EXPECT_TRUE(direct->enable && !direct->target);

    // Disabling keeps the node; choosing one for a scene without a lane makes an enabled lane.
    settle(home()->disableLane(LaneScene::ai));
    EXPECT_FALSE(ai()->enable);
    EXPECT_EQ(ai()->target->proxyName, QStringLiteral("US-2"));
    settle(home()->setLaneNode(LaneScene::streaming, us("美国节点", "US-3")));
    const std::optional<ProxyLane> streaming = home()->laneOf(LaneScene::streaming);
    ASSERT_TRUE(streaming && streaming->target);
    EXPECT_TRUE(streaming->enable);
    EXPECT_EQ(streaming->target->proxyName, QStringLiteral("US-3"));
    EXPECT_EQ(toastTexts().last(), QStringLiteral("已切换流媒体专线节点 · US-3"));
}

TEST_F(BeginnerControllerLanesTest, WithoutAmericanNodesTheSmallestCodeAndWithoutAnyNothing) {
    readyHome();
    EXPECT_TRUE(settle(home()->enableLane(LaneScene::ai)));
    ASSERT_TRUE(ai() && ai()->target);
    EXPECT_EQ(ai()->target->countryCode, QStringLiteral("HK"));
    settle(home()->disableLane(LaneScene::ai));

    // With no groups left there is no candidate. Streaming is used for the failing call because
    // this test has chosen no node for it, whereas the disabled AI lane keeps its own.
    container().read(groupsProvider.notifier())->set({});
    const BeginnerHomeProps before = container().read(beginnerHomeProvider);
    const qsizetype toasts = toastTexts().size();
    EXPECT_FALSE(settle(home()->enableLane(LaneScene::streaming)));
    // The whole state is compared, so a refused enable may not leave even a disabled lane behind.
    EXPECT_EQ(container().read(beginnerHomeProvider), before);
    EXPECT_EQ(toastTexts().size(), toasts);
    // The direct lane needs no node.
    EXPECT_TRUE(settle(home()->enableLane(LaneScene::direct)));
}

TEST_F(BeginnerControllerLanesTest, TwoFailuresReplaceTheNodeByAnotherOfItsCountry) {
    // A delay of -1 is a failed test. Only US-4 answers, so the search has to go through the other
    // American nodes first.
    readyLanes({{"delays", {{"US-1", -1}, {"US-2", -1}, {"US-3", -1}, {"US-4", 80}}}});
    settle(home()->setLaneNode(LaneScene::ai, us("美国节点", "US-1")));
    mark = requests().size();
    probeAi();
    EXPECT_EQ(tested(), QStringList{"US-1"});
    EXPECT_FALSE(toastTexts().contains(kReplaced));
    // The second failure in a row starts the search. US-1 is tested once more and fails, then US-2
    // from the first group, and US-3 and US-4 from the second, where US-1 and the repeated US-2
    // are skipped. That makes five requests over both rounds.
    probeAi();
    // Three different nodes, though US-2 comes twice in the candidates.
    EXPECT_EQ(tested(), (QStringList{"US-1", "US-1", "US-2", "US-3", "US-4"}));
    ASSERT_TRUE(ai() && ai()->target);
    EXPECT_EQ(ai()->target->proxyName, QStringLiteral("US-4"));
    EXPECT_TRUE(ai()->enable);
    EXPECT_EQ(toastTexts().last(), kReplaced);
}

TEST_F(BeginnerControllerLanesTest, OneFailureThenASuccessDoesNothing) {
    // Two failures in all, but never in a row. If a success did not reset the count, the third
    // probe would be the second failure and the lane would move off US-1.
    readyLanes({{"delays", {{"US-1", {{"sequence", {-1, 80, -1, 80}}}}}}});
    settle(home()->setLaneNode(LaneScene::ai, us("美国节点", "US-1")));
    mark = requests().size();
    for (int i = 0; i < 4; ++i)
        probeAi();
    EXPECT_EQ(tested(), (QStringList{"US-1", "US-1", "US-1", "US-1"}));
    EXPECT_EQ(ai()->target->proxyName, QStringLiteral("US-1"));
}

TEST_F(BeginnerControllerLanesTest, AHandPickedNodeIsOnlyReportedOncePerSpacing) {
    readyLanes({{"delays", {{"US-1", -1}}}});
    settle(home()->setLaneNode(LaneScene::ai, us("美国节点", "US-1")));
    // setLaneNode() leaves a target that the watchdog may replace, so its type is changed to
    // manual afterwards. The AI lane is the only one set here, hence index 0. The preset is a copy
    // and has to be inserted again to take effect.
    container().read(beginnerHomeProvider.notifier())->update([](BeginnerHomeProps p) {
        BeginnerProfilePreset preset = p.profiles.value("1");
        preset.lanes[0].target->type = BeginnerProxyTargetType::manual;
        p.profiles.insert("1", preset);
        return p;
    });
    mark = requests().size();
    probeAi();
    probeAi();
    // The first failure is silent and the second one reports, as with a replaceable node.
    EXPECT_EQ(toastTexts().count(kManual), 1);
    probeAi();
    // The spacing is 900 s from the last report, inclusive: at 899 s the probe stays silent, and
    // one second later it reports again.
    clock.advance(899s);
    probeAi();
    EXPECT_EQ(toastTexts().count(kManual), 1);
    clock.advance(1s);
    probeAi();
    EXPECT_EQ(toastTexts().count(kManual), 2);
    // Five probes and five requests, so no other node is tried for a hand-picked one, and
    // advancing the clock starts no probe by itself.
    EXPECT_EQ(tested(), (QStringList{"US-1", "US-1", "US-1", "US-1", "US-1"}));
    EXPECT_EQ(ai()->target->proxyName, QStringLiteral("US-1"));
}

TEST_F(BeginnerControllerLanesTest, TheUserTakingOverStopsTheWatchdogButTheEngineDoesNot) {
    readyLanes({{"delays", {{"US-1", -1}}}});
    settle(home()->setLaneNode(LaneScene::ai, us("美国节点", "US-1")));
    EXPECT_TRUE(home()->laneAutomationEnabled());
    const auto profiles = container().read(profilesActionProvider.notifier());
    {
        // Marks the selection made inside the braces as the engine's. The block must close before
        // the next selection, or that one would count as automatic too.
        const AutomaticSelection::Scope automatic(container().read(automaticSelectionProvider));
        profiles->updateCurrentSelectedMap(QStringLiteral("美国节点"), QStringLiteral("US-3"));
    }
    EXPECT_TRUE(home()->laneAutomationEnabled());
    // The same call without the scope counts as the user's choice and switches the automation off.
    profiles->updateCurrentSelectedMap(QStringLiteral("美国节点"), QStringLiteral("US-4"));
    EXPECT_FALSE(home()->laneAutomationEnabled());
    mark = requests().size();
    probeAi();
    // With the automation off a probe returns without sending a request, even though US-1 would
    // fail.
    EXPECT_TRUE(tested().isEmpty());

    // Choosing a lane node turns the automation on again. It is repeated before the next takeover
    // too, since otherwise the flag would already be false and that check would prove nothing.
    settle(home()->setLaneNode(LaneScene::ai, us("美国节点", "US-1")));
    EXPECT_TRUE(home()->laneAutomationEnabled());
    container().read(currentPageLabelProvider.notifier())->set(PageLabel::dashboard);
    EXPECT_FALSE(home()->laneAutomationEnabled());
    settle(home()->setLaneNode(LaneScene::ai, us("美国节点", "US-1")));
    container().read(patchClashConfigProvider.notifier())->update([](PatchClashConfig p) {
        // Flipped and not set to a fixed value, so that the setting really changes.
        p.tun.enable = !p.tun.enable;
        return p;
    });
    EXPECT_FALSE(home()->laneAutomationEnabled());
}

// ---- backup tests of other profiles ----

class BeginnerControllerFailoverTest : public BeginnerControllerFixture {
protected:
    // The fallback of 999 means no entry under this key, which keeps a missing result apart from a
    // failure (-1), a measured delay and an empty value.
    std::optional<qint64> stored(qint64 profile, const char* node, const QString& url) {
        return container()
            .read(failoverDelayStoreProvider)
            .value(beginner::failoverDelayKey(profile, QString::fromUtf8(node), url), 999);
    }
    QList<BeginnerHomeOperation> operations;
    // Declared after operations and so destroyed before it: the list that the callback appends to
    // outlives the subscription.
    rx::Subscription<std::optional<BeginnerHomeOperation>> seen;
    void recordOperations() {
        seen = container().listen(beginnerHomeOperationNotifier,
                                  [this](const std::optional<BeginnerHomeOperation>& op) {
                                      // An empty value is the lock being released. Skipping it
                                      // leaves the operations that were started, in order.
                                      if (op)
                                          operations << *op;
                                  });
    }
};

TEST_F(BeginnerControllerFailoverTest, TheCurrentProfilesBackupsAreTestedInPlace) {
    readyHome();
    recordOperations();
    // The same backup is given twice but tested once.
    const FailoverTestResult result = settle(home()->testFailoverTargets(
        kA, {backup(kA, "香港节点", "HK-A2"), backup(kA, "香港节点", "HK-A2")}));
    EXPECT_EQ(result, FailoverTestResult::tested);
    EXPECT_EQ(tested(), QStringList{"HK-A2"});
    EXPECT_EQ(stored(kA, "HK-A2", testUrl()), 100);
    // The current profile is already loaded, so nothing is set up again and the home's lock is
    // never taken.
    EXPECT_EQ(setups(), 0u);
    EXPECT_TRUE(operations.isEmpty());
}

TEST_F(BeginnerControllerFailoverTest, AnotherProfileIsLoadedForTheTestAndTheWatchComesBack) {
    // Starts with a running daily watch, so the test can see that it returns after the other
    // profile was loaded.
    watch({}, target());
    recordOperations();
    const FailoverTestResult result = settle(home()->testFailoverTargets(
        kB, {backup(kB, "香港", "HK-B1"), backup(kB, "香港", "HK-GONE")}));
    EXPECT_EQ(result, FailoverTestResult::tested);
    EXPECT_EQ(tested(), (QStringList{"HK-B1", "HK-GONE"}));
    EXPECT_EQ(stored(kB, "HK-B1", testUrl()), 100);
    // A node missing from the answers still gets its request and a stored failure, and does not
    // spoil the result of the run.
    EXPECT_EQ(stored(kB, "HK-GONE", testUrl()), -1);
    EXPECT_EQ(container().read(currentProfileIdProvider), kA);
    // One setup loads the other profile and one brings the current one back; more are allowed.
    EXPECT_GE(setups(), 2u);
    EXPECT_EQ(groupNow("香港节点"), QStringLiteral("HK-A1"));
    EXPECT_EQ(operations, QList{BeginnerHomeOperation::testingBackups()});
    EXPECT_EQ(operation(), std::nullopt);
    // Both the policy and the target must be the earlier ones, not just some watch running again.
    EXPECT_EQ(probes()->watched(), std::pair(SmartProxyPolicy::daily, target()));
    // A busy home refuses.
    container()
        .read(beginnerHomeOperationNotifier.notifier())
        ->set(BeginnerHomeOperation::closing());
    EXPECT_EQ(settle(home()->testFailoverTargets(kB, {backup(kB, "香港", "HK-B1")})),
              FailoverTestResult::refused);
    EXPECT_EQ(toastTexts().last(), QStringLiteral("当前操作还在处理中，请稍候"));
}

TEST_F(BeginnerControllerFailoverTest, AnUnreadableProfileIsNotTestedAndTheCurrentOneReturns) {
    readyHome();
    // A list cut off in the middle of an entry, which does not parse as YAML.
    writeFile(QStringLiteral("profiles/2.yaml"), "proxies: [\n  - {name");
    const FailoverTestResult result =
        settle(home()->testFailoverTargets(kB, {backup(kB, "香港", "HK-B1")}));
    EXPECT_EQ(result, FailoverTestResult::unreadable);
    EXPECT_TRUE(tested().isEmpty());
    // No request was sent, yet the backup is stored as failed, so it does not stay without a
    // result.
    EXPECT_EQ(stored(kB, "HK-B1", testUrl()), -1);
    EXPECT_TRUE(toastTexts().contains(QStringLiteral("该厂商配置暂不可读取")));
    EXPECT_EQ(container().read(currentProfileIdProvider), kA);
    EXPECT_EQ(operation(), std::nullopt);
}

TEST_F(BeginnerControllerFailoverTest, AFailedRestoreIsReported) {
    readyHome();
    // Broken only once the home is ready: the running configuration still works, and the fault
    // shows when the profile is read again after the backup test.
    writeFile(QStringLiteral("profiles/1.yaml"), "proxies: [\n  - {name");
    const FailoverTestResult result =
        settle(home()->testFailoverTargets(kB, {backup(kB, "香港", "HK-B1")}));
    EXPECT_EQ(result, FailoverTestResult::restoreFailed);
    // The backup's delay is kept, although the failed restore decides the returned result. The
    // lock is released in this case too.
    EXPECT_EQ(stored(kB, "HK-B1", testUrl()), 100);
    EXPECT_EQ(toastTexts().last(),
              QStringLiteral("备用线路检测后未能恢复当前配置，请重新启用模式"));
    EXPECT_EQ(operation(), std::nullopt);
}

TEST_F(BeginnerControllerFailoverTest, ABlankTestUrlKeysAndTestsWithTheBuiltInPage) {
    readyHome();
    container().read(appSettingProvider.notifier())->update([](AppSettingProps p) {
        // Two spaces, so a check for an empty string alone would let them through as an address.
        p.testUrl = QStringLiteral("  ");
        return p;
    });
    settle(home()->testFailoverTargets(kA, {backup(kA, "香港节点", "HK-A2")}));
    // The delay must be stored under the built-in address and not under the blank setting, or a
    // lookup with the address in use would miss it.
    EXPECT_EQ(stored(kA, "HK-A2", QString::fromLatin1(ServiceAddresses::kFallbackTestUrl)), 100);
}

TEST_F(BeginnerControllerFailoverTest, TheWatchdogRestsWhileABackupTestHoldsTheHome) {
    readyHome({{"delays", {{"HK-A1", -1}}}});
    settle(home()->setLaneNode(LaneScene::ai, SmartProxyCandidate{.profileId = "1",
                                                                  .groupName = "香港节点",
                                                                  .proxyName = "HK-A1",
                                                                  .countryCode = "HK",
                                                                  .providerName = std::nullopt}));
    mark = requests().size();
    // The lock is set by hand, which leaves the home busy without running a real backup test.
    container()
        .read(beginnerHomeOperationNotifier.notifier())
        ->set(BeginnerHomeOperation::testingBackups());
    settle(home()->probeAiLane());
    EXPECT_TRUE(tested().isEmpty());
    container().read(beginnerHomeOperationNotifier.notifier())->set(std::nullopt);
    settle(home()->probeAiLane());
    // The skipped round left no failure behind. This is the first one counted, so HK-A1 alone is
    // tested and no search for a replacement follows.
    EXPECT_EQ(tested(), QStringList{"HK-A1"});
}

}  // namespace
}  // namespace ostrune::test
