// The beginner home controller end to end: switching a mode on and the proxy off, the busy
// state, targets of other profiles, the exit-country tip, latency tests of targets, the shared
// state and texts, the lanes and the AI-lane watchdog, and backup tests of other profiles.
#include <gtest/gtest.h>

#include "actions/profiles_action.h"
#include "beginner_controller_fixture.h"
#include "custom/beginner/beginner_display.h"
#include "custom/smart_proxy/automatic_selection.h"
#include "models/service_addresses.h"
#include "providers/active_lane_routes.h"
#include "providers/network_detection.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;
using Mode_ = BeginnerHomeMode;
using Event = SmartProxyProbeEventType;

// Compared with the toasts word for word, so a new wording in the controller has to be repeated
// here.
const QString kBusy = QStringLiteral("当前操作还在处理中，请稍候");
const QString kTip = QStringLiteral("看起来没有切换成功，建议重试或切换深度代理");

// ---- texts ----

TEST(BeginnerControllerDisplayTest, DelayTextsFollowTheirBands) {
    // The pairs sit on the edges of the bands: 150 is still the fastest and 151 the next, 500
    // still usable and 501 slow. A missing delay, 0 and -1 are states, not measurements.
    const std::pair<std::optional<qint64>, const char*> cases[] = {
        {std::nullopt, "未测试"}, {0, "测试中"},          {-1, "Timeout"},
        {150, "很快 · 150 ms"},   {151, "可用 · 151 ms"}, {500, "可用 · 500 ms"},
        {501, "较慢 · 501 ms"},
    };
    // The -99 only labels the missing delay in a failure message.
    for (const auto& [delay, text] : cases)
        EXPECT_EQ(beginner::delayText(delay), QString::fromUtf8(text)) << delay.value_or(-99);
}

TEST(BeginnerControllerDisplayTest, FlagsComeOnlyFromTwoUnits) {
    EXPECT_EQ(beginner::countryCodeToEmoji(QStringLiteral("jp")), QStringLiteral("🇯🇵"));
    EXPECT_EQ(beginner::countryCodeToEmoji(QStringLiteral("US")), QStringLiteral("🇺🇸"));
    // Three units, none and one are not a country code, so the text comes back unchanged.
    for (const QString& same : {QStringLiteral("usa"), QString(), QStringLiteral("x")})
        EXPECT_EQ(beginner::countryCodeToEmoji(same), same);
    // Anything else of two units maps by the same rule and never breaks the text.
    for (const QString& odd : {QStringLiteral("1a"), QStringLiteral("😀")}) {
        // The emoji is one character but two UTF-16 units, so it passes the length check. Each
        // unit must become one code point above 0xFFFF, never half of a surrogate pair.
        const QList<uint> points = beginner::countryCodeToEmoji(odd).toUcs4();
        ASSERT_EQ(points.size(), 2) << odd.toStdString();
        for (const uint p : points)
            EXPECT_TRUE(p > 0xFFFF && p <= 0x10FFFF) << p;
    }
    // The letter a is treated as A, which maps to U+1F1E6, the first regional indicator.
    EXPECT_EQ(beginner::countryCodeToEmoji(QStringLiteral("1a")).toUcs4().value(1), 0x1F1E6u);
}

// A blank setting counts as none, and a real address loses the spaces around it.
TEST(BeginnerControllerDisplayTest, TestsFallBackToTheBuiltInPage) {
    EXPECT_EQ(beginner::defaultProbeUrl(QStringLiteral("  ")),
              QString::fromLatin1(ServiceAddresses::kFallbackTestUrl));
    EXPECT_EQ(beginner::defaultProbeUrl(QStringLiteral(" https://t.example/ ")),
              QStringLiteral("https://t.example/"));
}

// ---- shared state ----

class BeginnerControllerProvidersTest : public BeginnerControllerFixture {};

TEST_F(BeginnerControllerProvidersTest, TheModeInForceFollowsTheRunningState) {
    readyHome();
    setSystemProxy(true);
    const auto mode = [&] { return container().read(beginnerActiveModeProvider); };
    EXPECT_EQ(mode(), Mode_::daily);
    // The system proxy stays on here, so this shows that TUN takes precedence over it.
    container().read(realTunEnableProvider.notifier())->set(true);
    EXPECT_EQ(mode(), Mode_::deep);
    container().read(patchClashConfigProvider.notifier())->update([](PatchClashConfig p) {
        p.mode = Mode::global;
        return p;
    });
    EXPECT_EQ(mode(), std::nullopt);
    // Rule mode is restored first, so that the next empty result can only come from the connecting
    // state.
    container().read(patchClashConfigProvider.notifier())->update([](PatchClashConfig p) {
        p.mode = Mode::rule;
        return p;
    });
    container().read(coreStatusProvider.notifier())->set(CoreStatus::connecting);
    EXPECT_EQ(mode(), std::nullopt);
}

TEST_F(BeginnerControllerProvidersTest, TargetsAndOnboardingReadTheCurrentProfilesPreset) {
    readyHome();
    EXPECT_FALSE(container().read(onboardingProgressProvider).hasTarget);
    // storeTarget writes under the key "1", the profile the fixture makes current.
    storeTarget(Mode_::deep, target());
    EXPECT_EQ(container().read(beginnerTargetProvider(Mode_::deep)), target());
    // The two modes have separate slots in one preset; filling deep leaves daily empty.
    EXPECT_EQ(container().read(beginnerTargetProvider(Mode_::daily)), std::nullopt);
    const OnboardingProgress progress = container().read(onboardingProgressProvider);
    EXPECT_TRUE(progress.hasProfile);
    // One stored mode is enough for the onboarding step, as daily is still empty here.
    EXPECT_TRUE(progress.hasTarget);
    // Another profile has its own preset.
    container().read(currentProfileIdProvider.notifier())->set(kB);
    EXPECT_EQ(container().read(beginnerTargetProvider(Mode_::deep)), std::nullopt);
}

TEST_F(BeginnerControllerProvidersTest, TheDelayTextReadsTheNodeTheGroupUsesNow) {
    readyHome();
    setSystemProxy(true);
    storeTarget(Mode_::daily, target());
    const auto text = [&] { return container().read(beginnerActiveDelayTextProvider); };
    EXPECT_EQ(text(), QStringLiteral("未测试"));
    const auto proxies = container().read(proxiesActionProvider.notifier());
    // Both nodes get a result up front, so the text can change later only because another node is
    // in use.
    proxies->setDelays({Delay{"HK-A1", testUrl(), -1}, Delay{"HK-A2", testUrl(), 80}});
    EXPECT_EQ(text(), QStringLiteral("Timeout"));
    // The engine moved the group on; the stored target still names HK-A1.
    container().read(groupsProvider.notifier())->update([](QList<Group> groups) {
        // Only now is changed, as when the core picks another node by itself; neither the stored
        // target nor the delays move.
        for (Group& g : groups) {
            if (g.name == QStringLiteral("香港节点"))
                g.now = QStringLiteral("HK-A2");
        }
        return groups;
    });
    EXPECT_EQ(container().read(beginnerNodeInUseProvider(Mode_::daily)), QStringLiteral("HK-A2"));
    EXPECT_EQ(text(), QStringLiteral("很快 · 80 ms"));
    // Not in force: the stored node.
    EXPECT_EQ(container().read(beginnerNodeInUseProvider(Mode_::deep)), std::nullopt);
    // Without a run time nothing is running. The node then falls back to the stored HK-A1, but the
    // text reads as untested despite the -1 on record, because no mode is in force.
    container().read(runTimeProvider.notifier())->set(std::nullopt);
    EXPECT_EQ(container().read(beginnerNodeInUseProvider(Mode_::daily)), QStringLiteral("HK-A1"));
    EXPECT_EQ(text(), QStringLiteral("未测试"));
}

TEST_F(BeginnerControllerProvidersTest, ABurstOfSamplesRecomputesTheRecommendationAFewTimes) {
    readyHome();
    storeTarget(Mode_::daily, target());
    int computed = 0;
    // Loading states are skipped, so computed counts finished results. The first one is awaited
    // before the burst, to keep it out of the burst's share.
    auto sub = container().listen(
        beginnerSmartRecommendationProvider(Mode_::daily),
        [&](const rx::AsyncValue<std::optional<SmartProxyRecommendation>>& v) {
            computed += v.isLoading() ? 0 : 1;
        },
        rx::Fire::immediately);
    ASSERT_TRUE(waitUntil([&] { return computed == 1; }));
    const SmartProxyCandidate hk = *candidateFromTarget(QStringLiteral("1"), target());
    const auto store = container().read(smartProxyProbeStoreProvider.notifier());
    // A hundred samples 10 ms apart cover one second on the test clock.
    for (int i = 0; i < 100; ++i) {
        store->add(SmartProxyProbeSample::delay(hk, clock.now(), 80, Event::manualTest));
        clock.advance(10ms);
    }
    // Moves the clock past the last sample so that a delayed recomputation can fire; the real wait
    // after it lets the result arrive.
    clock.advance(250ms);
    (void)waitUntil([&] { return false; }, 300ms);
    // One result was there before the burst, so the burst may cause one to six more. Recomputing
    // on every sample would give 101.
    EXPECT_GE(computed, 2);
    EXPECT_LE(computed, 7);
    // An explicit refresh recomputes at once.
    const int before = computed;
    container().invalidate(beginnerSmartRecommendationProvider(Mode_::daily));
    // The clock is not moved here, so the refresh cannot be a delayed one that happened to fall
    // due.
    EXPECT_TRUE(waitUntil([&] { return computed == before + 1; }));
    const auto recommendation = container().read(beginnerSmartRecommendationProvider(Mode_::daily));
    // There are two levels to check: the pointer is null without a loaded value, and the optional
    // is empty without a recommendation.
    const auto* value = recommendation.valueOrNull();
    ASSERT_TRUE(value && value->has_value());
    ASSERT_TRUE((*value)->current.has_value());
    EXPECT_EQ((*value)->current->candidate, hk);
}

// ---- switching a mode on ----

class BeginnerControllerApplyModeTest : public BeginnerControllerFixture {
protected:
    // A member rather than a local, because the callback holds a pointer to it for as long as the
    // switch runs.
    ScriptedPicker picker;

    // Runs a switch to its end. A test that needs it half done captures the task instead.
    void applyMode(Mode_ mode) { settle(home()->applyMode(mode, picker.callback())); }
    // Judged by the requests the core received, not by the state of the app.
    bool started() { return count("startListener") > 0; }
    QList<SmartProxyProbeSample> samplesOf(Event event) {
        QList<SmartProxyProbeSample> out;
        for (const SmartProxyProbeSample& s : memory()) {
            if (s.eventType == event)
                out << s;
        }
        return out;
    }
};

TEST_F(BeginnerControllerApplyModeTest, RefusesWhenBusyAndSendsANewUserToTheProfiles) {
    readyHome();
    picker.answer = target();
    // Set by hand to stand for another action in progress.
    container()
        .read(beginnerHomeOperationNotifier.notifier())
        ->set(BeginnerHomeOperation::closing());
    applyMode(Mode_::daily);
    EXPECT_EQ(toastTexts(), QStringList{kBusy});
    // The picker must not open at all; a refusal after choosing would waste the user's choice.
    EXPECT_EQ(picker.calls, 0);

    container().read(beginnerHomeOperationNotifier.notifier())->set(std::nullopt);
    container().read(currentProfileIdProvider.notifier())->set(std::nullopt);
    applyMode(Mode_::daily);
    EXPECT_EQ(container().read(currentPageLabelProvider), PageLabel::profiles);
    EXPECT_EQ(toastTexts().last(), QStringLiteral("请先添加一个订阅配置"));
    EXPECT_EQ(picker.calls, 0);
    // Leaving early has to clear the pending mark as well, or the page would go on showing a
    // switch in progress.
    EXPECT_FALSE(container().read(beginnerApplyPendingProvider));
}

// The picker's answer stays empty, which is what a picker closed without a choice returns. That is
// no error, so no toast appears either.
TEST_F(BeginnerControllerApplyModeTest, AClosedPickerChangesNothing) {
    readyHome();
    setSystemProxy(false);
    applyMode(Mode_::daily);
    EXPECT_EQ(picker.calls, 1);
    EXPECT_EQ(home()->targetFor(Mode_::daily), std::nullopt);
    EXPECT_FALSE(container().read(networkSettingProvider).systemProxy);
    EXPECT_TRUE(toastTexts().isEmpty());
    EXPECT_FALSE(container().read(beginnerApplyPendingProvider));
}

TEST_F(BeginnerControllerApplyModeTest, DailySwitchesOnTestsTheTargetAndAsksForTheExit) {
    readyHome();
    // Clears the running state so that the switch has to start the listener itself.
    container().read(runTimeProvider.notifier())->set(std::nullopt);
    setSystemProxy(false);
    picker.answer = target();
    // The set-up asks for exit checks of its own; the switch asks once more after its test.
    std::optional<qint64> checksAtTest;
    // Notes the exit-check counter at each change of the sample store. The last value kept is from
    // the moment the switch's own test was stored.
    auto sub =
        container().listen(smartProxyProbeStoreProvider,
                           [&](const QList<SmartProxyProbeSample>&) { checksAtTest = checkIps(); });
    applyMode(Mode_::daily);
    EXPECT_TRUE(started());
    EXPECT_EQ(home()->targetFor(Mode_::daily), target());
    EXPECT_TRUE(container().read(networkSettingProvider).systemProxy);
    EXPECT_FALSE(container().read(patchClashConfigProvider).tun.enable);
    EXPECT_EQ(tested(), QStringList{"HK-A1"});
    const QList<SmartProxyProbeSample> probes = samplesOf(Event::applyModeProbe);
    ASSERT_EQ(probes.size(), 1);
    EXPECT_EQ(probes[0].delayMs, 100);
    ASSERT_TRUE(checksAtTest);
    // Exactly one more check, and only after the test: a counter of 4 at the sample must end at 5.
    EXPECT_EQ(checkIps(), *checksAtTest + 1);
    // The local list hides the fixture's probes(), hence the this. The switch must also hand its
    // target to the watchdog under the daily policy.
    EXPECT_EQ(this->probes()->watched(), std::pair(SmartProxyPolicy::daily, target()));
    EXPECT_EQ(operation(), std::nullopt);
    EXPECT_FALSE(container().read(beginnerApplyPendingProvider));
    EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(BeginnerControllerApplyModeTest, ASecondSwitchOrACloseIsRefusedWhileTheFirstPicks) {
    readyHome();
    picker.answer = target();
    // An open gate keeps the picker waiting, so the first switch stays in progress until the test
    // completes it.
    picker.gate = Completer<Unit>();
    std::optional<Unit> out;
    std::exception_ptr error;
    bool done = false;
    // Starts the switch without waiting for it. It runs up to the picker at once, which is why the
    // pending mark can be checked on the next line.
    auto first =
        detail::capture(home()->applyMode(Mode_::daily, picker.callback()), out, error, done);
    EXPECT_TRUE(container().read(beginnerApplyPendingProvider));
    applyMode(Mode_::deep);
    settle(home()->closeProxy());
    settle(home()->testTarget(Mode_::daily));
    EXPECT_EQ(toastTexts(), (QStringList{kBusy, kBusy, kBusy}));
    EXPECT_EQ(picker.calls, 1);
    // The refused close must not have reached the core.
    EXPECT_EQ(count("stopListener"), 0);
    // Releasing the gate lets the first switch finish normally; the three refusals must not have
    // disturbed it.
    picker.gate->complete(Unit{});
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_FALSE(error);
    EXPECT_TRUE(started());
    EXPECT_FALSE(container().read(beginnerApplyPendingProvider));
}

// One way into deep mode. An empty answer stands for a dialog dismissed without a button, and
// switched tells whether the TUN setting was ever turned on.
struct AdminCase {
    const char* name;
    bool tunRunning;
    bool admin;
    std::optional<bool> answer;
    // A lower bound, since a switch that fails after the question may show a further message.
    int dialogs;
    bool switched;
};

class BeginnerControllerDeepTest : public BeginnerControllerApplyModeTest,
                                   public ::testing::WithParamInterface<AdminCase> {};

TEST_P(BeginnerControllerDeepTest, DeepAsksForAdministratorRightsOnlyWhenNeeded) {
    const AdminCase& c = GetParam();
    readyHome();
    storeTarget(Mode_::deep, target());
    admin->ready = c.admin;
    container().read(realTunEnableProvider.notifier())->set(c.tunRunning);
    if (c.answer)
        harness->ui.scriptedMessageAnswers.push_back(*c.answer);
    else
        harness->ui.scriptedMessageAnswers.push_back(std::nullopt);
    // The set-up may turn TUN off again once the core could not take it.
    bool tunSwitched = false;
    auto sub = container().listen(patchClashConfigProvider, [&](const PatchClashConfig& p) {
        tunSwitched = tunSwitched || p.tun.enable;
    });
    // The empty picker is enough because a deep target is already stored and nothing has to be
    // chosen.
    settle(home()->applyMode(Mode_::deep, {}));
    const QList<MessageRequest> asked = harness->ui.messages;
    // Stops the test here if the dialog is missing, since asked[0] is read next.
    ASSERT_GE(asked.size(), c.dialogs);
    if (c.dialogs > 0) {
        EXPECT_EQ(asked[0].title, QStringLiteral("深度代理需要管理员权限"));
        EXPECT_EQ(asked[0].confirmText, QStringLiteral("继续"));
        EXPECT_EQ(asked[0].cancelText, QStringLiteral("取消"));
        EXPECT_TRUE(plainTextOf(asked[0].message).contains(QStringLiteral("\n\n点「继续」后")));
    } else {
        // Other messages are allowed in these cases; only the question about rights must not
        // appear.
        for (const MessageRequest& m : asked)
            EXPECT_NE(m.title, QStringLiteral("深度代理需要管理员权限"));
    }
    EXPECT_EQ(tunSwitched, c.switched);
}

// A running TUN needs no question even without the rights. Cancelling and dismissing end alike:
// asked once, nothing switched. The names become part of the test names, so they must hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BeginnerControllerDeepTest,
    ::testing::Values(AdminCase{"tunRunning", true, false, std::nullopt, 0, true},
                      AdminCase{"admin", false, true, std::nullopt, 0, true},
                      AdminCase{"cancelled", false, false, false, 1, false},
                      AdminCase{"dismissed", false, false, std::nullopt, 1, false},
                      AdminCase{"confirmed", false, false, true, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BeginnerControllerApplyModeTest, ADeepSwitchThatFailsShowsTheGuide) {
    readyHome();
    container().read(runTimeProvider.notifier())->set(std::nullopt);
    storeTarget(Mode_::deep, target());
    // The platform's install() returns exit code 1, so agreeing to the question still does not
    // bring the rights.
    admin->ready = false;
    // The first answer accepts the question about rights, the second closes the guide.
    harness->ui.scriptedMessageAnswers = {true, true};
    settle(home()->applyMode(Mode_::deep, {}));
    // The guide may appear after the switch itself has returned, so its arrival is awaited.
    ASSERT_TRUE(waitUntil([&] { return harness->ui.messages.size() == 2; }));
    const MessageRequest guide = harness->ui.messages[1];
    EXPECT_EQ(guide.title, QStringLiteral("深度代理未能开启"));
    EXPECT_EQ(guide.confirmText, QStringLiteral("知道了"));
    // The guide only informs, so it offers one button and no way to cancel.
    EXPECT_FALSE(guide.cancelable);
    EXPECT_TRUE(
        plainTextOf(guide.message).startsWith(QStringLiteral("通常是没有完成管理员授权。\n\n")));
    EXPECT_EQ(operation(), std::nullopt);
}

TEST_F(BeginnerControllerApplyModeTest, ADeclinedDeepSwitchLeavesTheRunningDailyWatched) {
    readyHome();
    setSystemProxy(true);
    storeTarget(Mode_::daily, target());
    storeTarget(Mode_::deep, target());
    // Starts the watch directly, as a finished daily switch would have left it.
    probes()->activate(SmartProxyPolicy::daily, target());
    admin->ready = false;
    harness->ui.scriptedMessageAnswers.push_back(false);
    settle(home()->applyMode(Mode_::deep, {}));
    // The watch may move to the deep target only once the user has agreed; moving it earlier would
    // leave the running daily node unwatched.
    EXPECT_EQ(probes()->watched(), std::pair(SmartProxyPolicy::daily, target()));
    EXPECT_TRUE(container().read(networkSettingProvider).systemProxy);
}

TEST_F(BeginnerControllerApplyModeTest, ARefusedRuleModeSwitchesNothingOn) {
    readyHome({{"refuseModes", {{"rule", "no rule today"}}}});
    // Starting from global makes the switch ask the core for rule mode, which the script refuses.
    container().read(patchClashConfigProvider.notifier())->update([](PatchClashConfig p) {
        p.mode = Mode::global;
        return p;
    });
    container().read(runTimeProvider.notifier())->set(std::nullopt);
    setSystemProxy(false);
    picker.answer = target();
    // The refusal shows in the result, and applyMode has to stop on it before it starts anything.
    EXPECT_FALSE(settle(home()->configureMode(Mode_::daily, target())));
    applyMode(Mode_::daily);
    EXPECT_FALSE(started());
    EXPECT_FALSE(container().read(networkSettingProvider).systemProxy);
    // Stored and selected all the same.
    EXPECT_EQ(home()->targetFor(Mode_::daily), target());
}

TEST_F(BeginnerControllerApplyModeTest, ATargetOfAnotherProfileMakesThatProfileCurrent) {
    readyHome();
    const BeginnerProxyTarget b = backup(kB, "香港", "HK-B1");
    EXPECT_TRUE(settle(home()->configureMode(Mode_::daily, b)));
    EXPECT_EQ(container().read(currentProfileIdProvider), kB);
    // The preset is filed under the target's own profile, not under the one that was current at
    // the call.
    EXPECT_EQ(container().read(beginnerHomeProvider).profiles.value("2").daily, b);
    EXPECT_FALSE(container().read(beginnerHomeProvider).profiles.value("1").daily.has_value());
    EXPECT_EQ(container().read(currentProfileProvider)->selectedMap.value("香港"), "HK-B1");

    // No profile has the id 9, so the target is refused with a toast and the current profile
    // stays.
    EXPECT_FALSE(settle(home()->configureMode(Mode_::daily, backup(9, "香港", "HK-B1"))));
    EXPECT_EQ(toastTexts().last(), QStringLiteral("目标厂商配置不存在"));
    EXPECT_EQ(container().read(currentProfileIdProvider), kB);

    container().read(currentProfileIdProvider.notifier())->set(std::nullopt);
    // Without a current profile the call fails silently, so the count of toasts must not grow.
    const qsizetype toasts = toastTexts().size();
    EXPECT_FALSE(settle(home()->configureMode(Mode_::daily, target())));
    EXPECT_EQ(toastTexts().size(), toasts);
}

TEST_F(BeginnerControllerApplyModeTest, CloseSwitchesEverythingOffAndHoldsTheLock) {
    readyHome();
    setSystemProxy(true);
    container().read(patchClashConfigProvider.notifier())->update([](PatchClashConfig p) {
        p.tun.enable = true;
        return p;
    });
    std::optional<BeginnerHomeOperation> seen;
    // The operation is cleared again by the end, so the last one that was set is kept here.
    auto sub = container().listen(beginnerHomeOperationNotifier,
                                  [&](const std::optional<BeginnerHomeOperation>& op) {
                                      if (op)
                                          seen = op;
                                  });
    std::optional<qint64> checksAtStop;
    // Records the exit-check counter when the running state changes, to tell checks before the
    // stop from those after it.
    auto stops = container().listen(isStartProvider, [&](bool) { checksAtStop = checkIps(); });
    settle(home()->closeProxy());
    EXPECT_EQ(seen, BeginnerHomeOperation::closing());
    EXPECT_EQ(operation(), std::nullopt);
    EXPECT_FALSE(container().read(networkSettingProvider).systemProxy);
    EXPECT_FALSE(container().read(patchClashConfigProvider).tun.enable);
    ASSERT_TRUE(checksAtStop);
    // A check made before the stop would still report the proxy's exit, so at least one has to
    // follow it.
    EXPECT_GT(checkIps(), *checksAtStop);
}

// ---- the exit-country tip ----

struct TipCase {
    const char* name;
    // What the detection state does after the switch-on: loads, then answers with this code.
    bool loads;
    // Empty means that no answer arrives after the switch.
    std::optional<const char*> answer;
    bool tip;
};

class BeginnerControllerTipTest : public BeginnerControllerApplyModeTest,
                                  public ::testing::WithParamInterface<TipCase> {};

TEST_P(BeginnerControllerTipTest, OnlyAnAnswerAfterTheSwitchIsCompared) {
    const TipCase& c = GetParam();
    readyHome();
    // The answer from before the switch: the machine's own address abroad.
    container()
        .read(networkDetectionProvider.notifier())
        ->set(NetworkDetectionState{false, IpInfo{"1.2.3.4", "JP"}});
    storeTarget(Mode_::daily, target());
    applyMode(Mode_::daily);
    const auto detection = container().read(networkDetectionProvider.notifier());
    if (c.loads)
        detection->set(NetworkDetectionState{true, std::nullopt});
    // The detection answers one second after the switch returned, well before the comparison is
    // due.
    clock.advance(1s);
    if (c.answer)
        detection->set(NetworkDetectionState{false, IpInfo{"5.6.7.8", *c.answer}});
    // That makes 1000 + 2999 = 3999 ms since the switch, one short of the 4000 at which the tip
    // may appear.
    clock.advance(2999ms);
    EXPECT_FALSE(toastTexts().contains(kTip));
    clock.advance(1ms);
    EXPECT_EQ(toastTexts().contains(kTip), c.tip);
}

// The target is a Hong Kong node. JP differs and brings the tip, while "hk" matches whatever its
// case. The old JP answer would differ too, but without a new loading phase it is not compared.
INSTANTIATE_TEST_SUITE_P(Cases, BeginnerControllerTipTest,
                         ::testing::Values(TipCase{"otherCountry", true, "JP", true},
                                           TipCase{"sameCountry", true, "hk", false},
                                           TipCase{"stillLoading", true, std::nullopt, false},
                                           TipCase{"onlyTheOldAnswer", false, std::nullopt, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- latency tests of targets ----

class BeginnerControllerTestTargetsTest : public BeginnerControllerFixture {
protected:
    static BeginnerProxyTarget node(const QString& group, const QString& name) {
        BeginnerProxyTarget t;
        t.groupName = group;
        t.proxyName = name;
        return t;
    }
};

TEST_F(BeginnerControllerTestTargetsTest, EachNodeUnderAUrlIsTestedOnceAndEveryTargetGetsASample) {
    readyHome();
    // The counter tells the lists to sort again; an empty request must leave it alone.
    const qint64 sorts = container().read(sortNumProvider);
    settle(home()->testTargets({}));
    EXPECT_EQ(container().read(sortNumProvider), sorts);
    EXPECT_TRUE(tested().isEmpty());

    // Five targets name two nodes, so two tests are sent. The repeated target counts once, while
    // HK-A1 is reached through three groups: four samples in all.
    settle(home()->testTargets({node("香港节点", "HK-A1"), node("香港节点", "HK-A1"),
                                node("HK one", "HK-A1"), node("HK two", "HK-A1"),
                                node("香港节点", "HK-A2")}));
    EXPECT_EQ(tested(), (QStringList{"HK-A1", "HK-A2"}));
    // One step for the whole batch, not one per node.
    EXPECT_EQ(container().read(sortNumProvider), sorts + 1);
    QStringList groups;
    for (const SmartProxyProbeSample& s : memory())
        groups << s.candidate.groupName + "/" + s.candidate.proxyName;
    // The order in which samples are stored is not part of the promise, so the names are sorted
    // before comparing.
    groups.sort();
    EXPECT_EQ(groups,
              (QStringList{"HK one/HK-A1", "HK two/HK-A1", "香港节点/HK-A1", "香港节点/HK-A2"}));
    EXPECT_EQ(delayOf("HK-A1", testUrl()), 100);
}

TEST_F(BeginnerControllerTestTargetsTest, AtMostAHundredTestsRunAtOnceAndAllShowRunning) {
    nlohmann::ordered_json delays = nlohmann::ordered_json::object();
    QList<BeginnerProxyTarget> targets;
    for (int i = 0; i < 250; ++i) {
        const std::string name = "HK-N" + std::to_string(i);
        // Long enough that a hundred sends end before the first answer, also on a busy machine.
        delays[name] = {{"value", 50}, {"afterMs", 3000}};
        targets << node("香港节点", QString::fromStdString(name));
    }
    readyHome({{"delays", delays}});
    int writes = 0;
    bool allRunning = false;
    auto sub = container().listen(delayDataSourceProvider, [&](const DelayMap& map) {
        // The very first write must mark all 250 nodes with 0, the running mark, including those
        // whose test still waits for a free place.
        if (++writes == 1)
            allRunning =
                map.value(testUrl()).size() == 250 && map.value(testUrl()).value("HK-N249") == 0;
    });
    std::optional<Unit> out;
    std::exception_ptr error;
    bool done = false;
    auto run = detail::capture(home()->testTargets(targets), out, error, done);
    // With 250 tests, 100 at a time and 3 s each, three rounds take at least 9 s, so the wait is
    // set to 60 s.
    ASSERT_TRUE(waitUntil([&] { return done; }, 60s));
    EXPECT_TRUE(allRunning);
    EXPECT_EQ(tested().size(), 250);
    // Sending a hundred requests takes a while under the sanitizers: the first may be answered
    // before the last arrives.
    EXPECT_LE(maxInFlight(), 100);
    EXPECT_GE(maxInFlight(), 75);
    // Answers that arrive in one turn are written together: one write for the running marks,
    // then at most one per answer. How many arrive together depends on the machine's load.
    EXPECT_LE(writes, 251);
    EXPECT_EQ(delayOf("HK-N249", testUrl()), 50);
}

TEST_F(BeginnerControllerTestTargetsTest, ABrokenTestShowsAFailureButStoresNoSample) {
    // The core answers with a bare number in place of a test result. The node shows as failed, but
    // nothing was measured, so no sample may enter its history.
    readyHome({{"methods", {{"asyncTestDelay", {{"data", 42}}}}}});
    settle(home()->testTargets({node("香港节点", "HK-A1")}));
    EXPECT_EQ(delayOf("HK-A1", testUrl()), -1);
    EXPECT_TRUE(memory().isEmpty());
}

TEST_F(BeginnerControllerTestTargetsTest, AZeroAnswerIsAFailure) {
    // In the delay map 0 marks a running test. Stored as it is, this answer would show the node as
    // being tested with no end, so it becomes -1.
    readyHome({{"delays", {{"HK-A1", 0}}}});
    settle(home()->testTargets({node("香港节点", "HK-A1")}));
    EXPECT_EQ(delayOf("HK-A1", testUrl()), -1);
    // Unlike a broken answer, this one is a real result and is kept as a failed sample.
    ASSERT_EQ(memory().size(), 1);
    EXPECT_FALSE(memory()[0].success);
}

}  // namespace
}  // namespace ostrune::test
