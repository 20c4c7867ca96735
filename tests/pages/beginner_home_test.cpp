// The beginner home's blocks on the offscreen platform with a container of their own: the mode
// cards across the states of the home, and the onboarding card across a new user's progress.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "custom/beginner/beginner_providers.h"
#include "custom/ui/look/look_line.h"
#include "custom/ui/look/panel.h"
#include "custom/ui/look/primary_action.h"
#include "models/group.h"
#include "models/profile.h"
#include "pages/beginner_home/mode_card.h"
#include "pages/beginner_home/onboarding_card.h"
#include "print.h"
#include "providers/database_lists.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "theme/app_theme.h"
#include "virtual_scheduler.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"
#include "widgets/status/common_circle_loading.h"

namespace ostrune::test {
namespace {

// Delays are looked up by test URL first and node name second, so the two addresses must stay
// different. The case with an unreported group stores 320 for JP-A1 under the default URL and 40
// under this one, and the text on the card shows which of them was read.
const QString kGroupUrl = QStringLiteral("https://probe.example/generate_204");
const QString kDefaultUrl = QStringLiteral("https://default.example/generate_204");
const QString kHongKong = QStringLiteral("香港节点");

BeginnerProxyTarget target(const QString& group, const char* node) {
    return BeginnerProxyTarget{.groupName = group, .proxyName = QString::fromUtf8(node)};
}

// The node passed as now is the one the group currently selects, and a card shows it in preference
// to the stored target. With a stored HK-A1 and now set to HK-A2, the target line reads HK-A2 and
// the delay is the one of HK-A2.
Group hongKongGroup(const char* now) {
    Group group;
    group.name = kHongKong;
    group.type = GroupType::Selector;
    group.now = QString::fromUtf8(now);
    group.testUrl = kGroupUrl;
    for (const char* node : {"HK-A1", "HK-A2"})
        group.all << Proxy{QString::fromUtf8(node), QStringLiteral("Trojan"), std::nullopt};
    return {group};
}

// What the home looks like from a card: the state the container starts with.
struct HomeState {
    bool running = false;
    std::optional<BeginnerHomeMode> activeMode;
    std::optional<BeginnerProxyTarget> daily;
    // A state that names no groups still reports the Hong Kong group with HK-A1 selected. A target
    // in another group, such as 日本节点, is therefore one the container has no group for.
    QList<Group> groups = {hongKongGroup("HK-A1")};
    DelayMap delays;
    bool hasProfile = false;
    // A daily target given above is written into these props by start(), so a case can name just
    // the target and leave the profile map alone.
    BeginnerHomeProps props;
};

// Members are destroyed in reverse order: the window and the cards in it go first, then the
// container they were built with, then the clock. Keep this order when adding members.
struct BeginnerBlocksFixture : ::testing::Test {
    VirtualScheduler clock;
    std::unique_ptr<rx::Container> container;
    std::unique_ptr<QWidget> window;
    // Owned by the window as its layout, so it is replaced in start() and never deleted here.
    QVBoxLayout* column = nullptr;

    // Builds a new container and an empty window from the state. It can be called repeatedly
    // within one test, as the case tables do, and cards placed before the call are gone after it.
    void start(HomeState state) {
        // The old window has to go before the container is replaced below, since its cards were
        // given a reference to that container.
        window.reset();
        AppSettingProps settings;
        settings.testUrl = kDefaultUrl;
        // The preset is filed under the text "1", which matches the current profile id 1 set in
        // the overrides. With another key the cards would find no target.
        if (state.daily)
            state.props.profiles.insert(QStringLiteral("1"),
                                        BeginnerProfilePreset{.daily = state.daily});
        // The profile list is independent of the current id: without hasProfile the list is empty
        // while the id is still 1. That is how a case can have a chosen node and no profile.
        QList<Profile> profiles;
        if (state.hasProfile)
            profiles << Profile{.id = 1};
        // The running state and the active mode are overridden separately, so a case can have a
        // run time and yet no mode in force. The active mode is pinned to a value, while providers
        // overridden with a state can still be changed through their notifiers during a test.
        container = std::make_unique<rx::Container>(std::vector<rx::Override>{
            appSettingProvider.overrideWithState(settings),
            beginnerHomeProvider.overrideWithState(state.props),
            currentProfileIdProvider.overrideWithState(std::optional<qint64>(1)),
            profilesProvider.overrideWithState(profiles),
            groupsProvider.overrideWithState(state.groups),
            delayDataSourceProvider.overrideWithState(state.delays),
            runTimeProvider.overrideWithState(state.running ? std::optional<qint64>(1000)
                                                            : std::nullopt),
            beginnerActiveModeProvider.overrideWithValue(state.activeMode),
        });
        // The theme scope is attached to the window before any card is added, so the cards find it
        // among their ancestors when they are built into the layout.
        window = std::make_unique<QWidget>();
        AppTheme::provideScope(window.get(),
                               AppTheme::fromScheme(ColorScheme::fromSeed(
                                   static_cast<QRgb>(defaultPrimaryColor), Brightness::light,
                                   DynamicSchemeVariant::content)));
        column = new QVBoxLayout(window.get());
        window->resize(460, 620);
    }

    template <typename T>
    T* place(T* widget) {
        // Adding to the layout makes the window the parent of the widget, so callers pass a bare
        // new and do not delete the result.
        column->addWidget(widget);
        // A child reports isVisible() only once its window is shown, so the visibility checks of
        // the tests depend on this call.
        window->show();
        frames(4);
        return widget;
    }

    // One frame is 16 ms of virtual time followed by the pending Qt events, so frames(4) covers 64
    // ms without waiting. The clock goes first, so events posted by work it releases are handled
    // in the same round.
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            clock.advance(std::chrono::milliseconds(16));
            QApplication::processEvents();
        }
    }
};

// ---- mode cards

using BeginnerModeCardTest = BeginnerBlocksFixture;

// Each case sets up its whole state before the cards exist, so this checks what a card shows when
// first built. Changes under a living card are covered by the next test.
TEST_F(BeginnerModeCardTest, CardsFollowTheModeTheLockAndTheNodeInUse) {
    const BeginnerProxyTarget hk = target(kHongKong, "HK-A1");
    const struct Case {
        const char* name;
        HomeState state;
        // An operation names one mode. Its card changes label and shows the spinner, but the
        // buttons of both cards are disabled.
        std::optional<BeginnerHomeOperation> operation;
        // Unlike an operation, a pending enable disables the buttons without touching the label or
        // the spinner.
        bool pending;
        // The daily card.
        const char* badge;
        const char* label;
        const char* targetLine;
        // The wording depends on the value: 60 and 80 give 很快, 320 gives 可用, and a node with no
        // entry under the URL gives 未测试.
        const char* delay;
        bool spinner;
        // Applies to the choose and diagnose buttons of both cards, which need no target.
        bool enabled;
        // Testing needs a target as well as a free lock, so it is false in the "no target" case
        // although enabled is true there.
        bool testEnabled;
        // The deep card.
        const char* deepBadge;
        const char* deepLabel;
    } cases[] = {
        {"daily in force",
         {.running = true,
          .activeMode = BeginnerHomeMode::daily,
          .daily = hk,
          .delays = {{kGroupUrl, {{QStringLiteral("HK-A1"), 80}}}}},
         std::nullopt,
         false,
         "已生效",
         "正在使用日常代理",
         "香港节点 · HK-A1",
         "很快 · 80 ms",
         false,
         true,
         true,
         "待选择",
         "启用深度代理"},
        {"running in global mode: no mode in force",
         {.running = true, .daily = hk},
         std::nullopt,
         false,
         "待选择",
         "启用日常代理",
         "香港节点 · HK-A1",
         "未测试",
         false,
         true,
         true,
         "待选择",
         "启用深度代理"},
        {"no target",
         {},
         std::nullopt,
         false,
         "待选择",
         "启用日常代理",
         "未选择节点",
         "未测试",
         false,
         true,
         false,
         "待选择",
         "启用深度代理"},
        {"a group the core does not report: the default test URL",
         {.daily = target(QStringLiteral("日本节点"), "JP-A1"),
          .delays = {{kDefaultUrl, {{QStringLiteral("JP-A1"), 320}}},
                     {kGroupUrl, {{QStringLiteral("JP-A1"), 40}}}}},
         std::nullopt,
         false,
         "待选择",
         "启用日常代理",
         "日本节点 · JP-A1",
         "可用 · 320 ms",
         false,
         true,
         true,
         "待选择",
         "启用深度代理"},
        {"a daily test holds the lock",
         {.daily = hk},
         BeginnerHomeOperation::testing(BeginnerHomeMode::daily),
         false,
         "待选择",
         "正在测试日常代理",
         "香港节点 · HK-A1",
         "未测试",
         true,
         false,
         false,
         "待选择",
         "启用深度代理"},
        {"an enable is on its way",
         {.daily = hk},
         std::nullopt,
         true,
         "待选择",
         "启用日常代理",
         "香港节点 · HK-A1",
         "未测试",
         false,
         false,
         false,
         "待选择",
         "启用深度代理"},
        {"after an automatic switch: the node in use and its delay",
         {.running = true,
          .activeMode = BeginnerHomeMode::daily,
          .daily = hk,
          .groups = {hongKongGroup("HK-A2")},
          .delays = {{kGroupUrl, {{QStringLiteral("HK-A1"), -1}, {QStringLiteral("HK-A2"), 60}}}}},
         std::nullopt,
         false,
         "已生效",
         "正在使用日常代理",
         "香港节点 · HK-A2",
         "很快 · 60 ms",
         false,
         true,
         true,
         "待选择",
         "启用深度代理"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.state);
        // Set after start(), which creates the container, and before the cards are placed, so they
        // are built with the lock already held.
        container->read(beginnerHomeOperationNotifier.notifier())->set(c.operation);
        container->read(beginnerApplyPendingProvider.notifier())->set(c.pending);
        auto* daily = place(new BeginnerModeCard(BeginnerHomeMode::daily, *container));
        auto* deep = place(new BeginnerModeCard(BeginnerHomeMode::deep, *container));

        EXPECT_EQ(daily->badge()->text(), QString::fromUtf8(c.badge));
        // Compares the two with each other, so the badge and the panel must agree in every case,
        // whatever the mode.
        EXPECT_EQ(daily->badge()->isActive(), daily->panel()->isActive());
        EXPECT_EQ(daily->primaryAction()->label(), QString::fromUtf8(c.label));
        EXPECT_EQ(daily->targetLine()->text(), QString::fromUtf8(c.targetLine));
        EXPECT_EQ(daily->delayLine()->text(), QString::fromUtf8(c.delay));
        EXPECT_EQ(daily->spinner()->isVisible(), c.spinner);
        // The spinner takes the place of the icon, so exactly one of them is expected.
        EXPECT_EQ(daily->primaryAction()->iconHidden(), c.spinner);
        // No database here: a target's records cannot be read, and the card says so.
        EXPECT_EQ(daily->smartLine()->text(), c.state.daily
                                                  ? QStringLiteral("稳定性记录暂不可用")
                                                  : QStringLiteral("选择节点后可获得稳定性建议"));
        EXPECT_EQ(deep->badge()->text(), QString::fromUtf8(c.deepBadge));
        EXPECT_EQ(deep->primaryAction()->label(), QString::fromUtf8(c.deepLabel));
        EXPECT_FALSE(deep->spinner()->isVisible()) << "only the card the operation names";
        for (BeginnerModeCard* card : {daily, deep}) {
            EXPECT_EQ(card->chooseButton()->isEnabled(), c.enabled);
            EXPECT_EQ(card->diagnoseButton()->isEnabled(), c.enabled);
        }
        EXPECT_EQ(daily->testButton()->isEnabled(), c.testEnabled);
        // start() fills in just the daily half of the preset, so this holds in every case, even
        // with the lock free.
        EXPECT_FALSE(deep->testButton()->isEnabled()) << "the deep mode has no target";
    }
}

// Here the lock changes while the card is on screen, and it is held for the deep mode, so the
// daily card must react to an operation that is not its own.
TEST_F(BeginnerModeCardTest, TheLockTakenAndGivenBackEnablesTheButtonsAgain) {
    start({.daily = target(kHongKong, "HK-A1")});
    auto* daily = place(new BeginnerModeCard(BeginnerHomeMode::daily, *container));
    auto lock = container->read(beginnerHomeOperationNotifier.notifier());
    lock->set(BeginnerHomeOperation::testing(BeginnerHomeMode::deep));
    // Gives the card time to follow the change before it is read.
    frames(2);
    EXPECT_FALSE(daily->chooseButton()->isEnabled());
    EXPECT_EQ(daily->primaryAction()->label(), QStringLiteral("启用日常代理"))
        << "the other mode's operation leaves this card's label";
    EXPECT_FALSE(daily->spinner()->isVisible());
    lock->set(std::nullopt);
    frames(2);
    EXPECT_TRUE(daily->chooseButton()->isEnabled());
    EXPECT_TRUE(daily->testButton()->isEnabled());
}

// ---- onboarding

using BeginnerOnboardingTest = BeginnerBlocksFixture;

// The steps are judged separately and not as a sequence: a node without a profile completes step 2
// and leaves step 1 open. The card goes away only when all three are done.
TEST_F(BeginnerOnboardingTest, StepsFollowTheProgressAndTheCardLeavesForGood) {
    const struct Case {
        const char* name;
        HomeState state;
        bool shown;
        bool done[3];
    } cases[] = {
        {"a fresh install", {}, true, {false, false, false}},
        {"a profile only", {.hasProfile = true}, true, {true, false, false}},
        {"a node without a profile",
         {.daily = target(kHongKong, "HK-A1")},
         true,
         {false, true, false}},
        {"all three done",
         {.running = true,
          .activeMode = BeginnerHomeMode::daily,
          .daily = target(kHongKong, "HK-A1"),
          .hasProfile = true},
         false,
         {true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.state);
        auto* card = new _OnboardingCard(11, *container);
        // Added by hand because place() would run four frames, and the dismissal checked below as
        // not yet stored would already have happened.
        column->addWidget(card);
        window->show();
        // Read before any frame has run, so a complete card must be hidden from the start and not
        // appear briefly.
        EXPECT_EQ(card->isVisible(), c.shown);
        const bool complete = c.done[0] && c.done[1] && c.done[2];
        // The dismissal of a complete card waits for the frame.
        EXPECT_FALSE(container->read(beginnerHomeProvider).onboardingDismissed);
        frames(4);
        EXPECT_EQ(container->read(beginnerHomeProvider).onboardingDismissed, complete);
        for (int i = 0; i < 3; ++i) {
            // Steps are numbered from 1, the expectations from 0.
            _OnboardingStep* step = card->step(i + 1);
            EXPECT_EQ(step->isDone(), c.done[i]) << i + 1;
            // Asks whether the button would show if the card did. Plain isVisible() is false for
            // everything inside the hidden card of the complete case and would prove nothing.
            EXPECT_EQ(step->actionButton()->isVisibleTo(card), !c.done[i]) << i + 1;
        }
    }
}

TEST_F(BeginnerOnboardingTest, SkipHidesForGoodAndAnEmptyListTakesNoRoom) {
    HomeState state;
    // Cleared explicitly so that the test does not depend on the default list in the props.
    state.props.recommendations = {};
    start(state);
    auto* card = place(new _OnboardingCard(11, *container));
    ASSERT_TRUE(card->isVisible());
    EXPECT_FALSE(card->recommendations()->isVisibleTo(card)) << "no chips, no indent";
    EXPECT_TRUE(card->recommendations()->chips().isEmpty());

    // Stored entries come in as chips; one that cannot be opened is shown disabled.
    container->read(beginnerHomeProvider.notifier())->update([](BeginnerHomeProps props) {
        props.recommendations = {
            {QStringLiteral("<b>星云</b>"), QStringLiteral("https://a.example"), {}},
            {QStringLiteral("旧站"), QStringLiteral("ftp://b.example"), {}}};
        return props;
    });
    frames(2);
    // Stops the test on a wrong count, because the checks below index both chips.
    ASSERT_EQ(card->recommendations()->chips().size(), 2);
    EXPECT_TRUE(card->recommendations()->isVisibleTo(card));
    // The https entry can be opened and the ftp one cannot; the latter keeps its chip but does not
    // react.
    EXPECT_TRUE(card->recommendations()->chips()[0]->isEnabled());
    EXPECT_FALSE(card->recommendations()->chips()[1]->isEnabled());

    QTest::mouseClick(card->skipButton(), Qt::LeftButton);
    frames(2);
    EXPECT_FALSE(card->isVisible());
    // The skip is stored in the props as well as hiding the card, using the same flag that
    // completing all the steps sets.
    EXPECT_TRUE(container->read(beginnerHomeProvider).onboardingDismissed);
    // A later change of progress does not bring it back.
    container->read(profilesProvider.notifier())->set({});
    frames(2);
    EXPECT_FALSE(card->isVisible());
}

}  // namespace
}  // namespace ostrune::test
