/*
 * Mounts a LaneSection under a Navigator and lets a test move time, the stored lanes, the run
 * state and the delays by hand. makeState() builds the container with its overrides and hands it
 * to the global state; mount() then builds the theme, the navigator and the page on top of it.
 * Operations reach ScriptedLaneActions, which logs them, may hold, refuse or fail them, and
 * otherwise writes the lanes of profile 1 into the provider state. Lanes meant to be on at opening
 * are stored between makeState() and mount(). On the way down the window goes before the
 * container.
 */
#pragma once

// The lane section in a window of its own, on virtual time, with the state container installed
// as the global state's: the current profile 1 with its stored lanes, groups with nodes of known
// countries, lane operations that the test scripts or holds, and dialogs it answers.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QVBoxLayout>
#include <deque>
#include <memory>

#include "actions/global_state.h"
#include "actions/ui_services.h"
#include "common/async.h"
#include "custom/ui/look/ostrune_theme.h"
#include "fake_ui_services.h"
#include "pages/beginner_home/lane_section.h"
#include "pages/beginner_home/lane_tile.h"
#include "providers/active_lane_routes.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "theme/app_theme.h"
#include "virtual_scheduler.h"
#include "widgets/navigation/common_route.h"
#include "widgets/navigation/navigator.h"

namespace ostrune::test {

// Differs from the URL in the settings, so a delay recorded for US-A1 under one of them can be
// told apart from a delay under the other.
inline const QString kLaneGroupUrl = QStringLiteral("http://own.example/204");

// "节点选择" picks among HK-A1, US-A1 and DIRECT; "美国" holds US-A1 under its own test URL;
// "AI专线" is a group a lane injects and uses US-A1; "拒绝专线" uses REJECT.
inline QList<Group> laneGroups() {
    // fromUtf8 keeps the name intact whatever characters it holds.
    const auto node = [](const char* name) {
        return Proxy{QString::fromUtf8(name), QStringLiteral("Shadowsocks"), std::nullopt};
    };
    Group select;
    select.name = QStringLiteral("节点选择");
    select.all = {node("HK-A1"), node("US-A1"), Proxy{"DIRECT", "Direct", std::nullopt}};
    select.now = QStringLiteral("HK-A1");
    Group us;
    us.name = QStringLiteral("美国");
    us.all = {node("US-A1")};
    us.now = QStringLiteral("US-A1");
    // The one group here with a test URL of its own; the others leave testUrl at its default.
    us.testUrl = kLaneGroupUrl;
    Group ai;
    ai.name = QStringLiteral("AI专线");
    ai.all = {node("US-A1"), node("HK-A1")};
    ai.now = QStringLiteral("US-A1");
    // A lane group whose only way out is refused.
    Group blocked;
    blocked.name = QStringLiteral("拒绝专线");
    blocked.all = {Proxy{"REJECT", "Reject", std::nullopt}};
    blocked.now = QStringLiteral("REJECT");
    return {select, us, ai, blocked};
}

// Builds an autoCountry target even when no country code is given, with no profile id and no
// failover targets.
inline BeginnerProxyTarget laneTarget(const QString& group, const QString& node,
                                      std::optional<QString> code = std::nullopt) {
    return BeginnerProxyTarget{.groupName = group,
                               .proxyName = node,
                               .type = BeginnerProxyTargetType::autoCountry,
                               .countryCode = std::move(code),
                               .profileId = std::nullopt,
                               .failoverTargets = {}};
}

// Lane operations that store what the controller would store, once the test lets them finish
// when held.
class ScriptedLaneActions final : public LaneActions {
public:
    // Takes a function and not a container, because the actions are made together with the
    // fixture, before a container exists, and outlive containers that a test replaces.
    explicit ScriptedLaneActions(std::function<rx::Container&()> container)
        : _container(std::move(container)) {}

    // Entries read "enable <key>", "disable <key>" or "node <key> <group>/<node> <country>". They
    // are written before the gate, so a held operation is already listed.
    QStringList calls;
    // enableLane of a node lane finds no node.
    bool noCandidate = false;
    // Every operation waits for release().
    bool hold = false;
    // Every operation fails with this text once it may finish.
    std::optional<QString> failure;

    // The gates are moved out before the first is completed, since completing one resumes its
    // operation, and that may lead to a new operation adding a gate. Such a gate waits for the
    // next release(). The hold flag is left as it is, so later operations still wait.
    void release() {
        auto waiting = std::move(_gates);
        _gates.clear();
        for (Completer<Unit>& gate : waiting)
            gate.complete(Unit{});
    }
    qsizetype held() const { return static_cast<qsizetype>(_gates.size()); }

    // False means that no node was found, and then nothing is stored. The flag is read after the
    // gate, so a test can still set it while the operation is held. A direct lane needs no node
    // and ignores it.
    QCoro::Task<bool> enableLane(LaneScene scene) override {
        calls << QStringLiteral("enable ") + laneSceneInfoOf(scene).sceneKey;
        QCoro::Task<> waiting = gate();
        co_await std::move(waiting);
        if (noCandidate && !laneSceneInfoOf(scene).isDirect)
            co_return false;
        // Turns the lane on and leaves its target untouched, whether or not there is one.
        store(scene, [](ProxyLane& lane) { lane.enable = true; });
        co_return true;
    }
    QCoro::Task<> disableLane(LaneScene scene) override {
        calls << QStringLiteral("disable ") + laneSceneInfoOf(scene).sceneKey;
        QCoro::Task<> waiting = gate();
        co_await std::move(waiting);
        // The target stays stored, so the lane keeps its node while it is off.
        store(scene, [](ProxyLane& lane) { lane.enable = false; });
    }
    // Choosing a node also switches the lane on, even if it was off before.
    QCoro::Task<> setLaneNode(LaneScene scene, SmartProxyCandidate candidate) override {
        calls << QStringLiteral("node ") + laneSceneInfoOf(scene).sceneKey + QLatin1Char(' ') +
                     candidate.groupName + QLatin1Char('/') + candidate.proxyName +
                     QLatin1Char(' ') + candidate.countryCode;
        QCoro::Task<> waiting = gate();
        co_await std::move(waiting);
        store(scene, [&](ProxyLane& lane) {
            lane.enable = true;
            lane.target =
                laneTarget(candidate.groupName, candidate.proxyName, candidate.countryCode);
        });
    }

    // Writes the lane of profile 1, made when missing.
    template <typename Change>
    void store(LaneScene scene, Change change) {
        // Works on a copy of the preset and puts it back under key "1", the id that makeState()
        // sets as current. The changed lane always ends up last: storing ai into [ai, direct]
        // gives [direct, ai].
        _container().read(beginnerHomeProvider.notifier())->update([&](BeginnerHomeProps props) {
            BeginnerProfilePreset preset = props.profiles.value(QStringLiteral("1"));
            ProxyLane lane{.scene = scene, .enable = false, .target = {}, .extraDomains = {}};
            // There is no break, so with duplicates of a scene the last one is taken; the removal
            // below then drops them all and one entry remains.
            for (const ProxyLane& l : preset.lanes) {
                if (l.scene == scene)
                    lane = l;
            }
            change(lane);
            preset.lanes.removeIf([scene](const ProxyLane& l) { return l.scene == scene; });
            preset.lanes.append(lane);
            props.profiles.insert(QStringLiteral("1"), preset);
            return props;
        });
    }

private:
    // Decides on holding when the operation starts, but on failing only after the wait, so a test
    // can set the failure while an operation is held. The exception leaves through the caller's
    // co_await, before anything is stored.
    QCoro::Task<> gate() {
        if (hold) {
            _gates.emplace_back();
            QCoro::Task<Unit> waiting = _gates.back().future();
            co_await std::move(waiting);
        }
        if (failure)
            throw std::runtime_error(failure->toStdString());
    }

    std::function<rx::Container&()> _container;
    // One gate for each held operation, in the order of their calls. Growing a deque at its end
    // does not move the gates already in it.
    std::deque<Completer<Unit>> _gates;
};

// The defaults give a stopped proxy with no lane in force, in light colours. The routes name, for
// each scene, the group or outbound it goes through.
struct LaneSetup {
    bool running = false;
    QMap<LaneScene, QString> routes;
    Brightness brightness = Brightness::light;
    QSize size = {560, 320};
};

// Member order matters: the container is declared after the clock, the services and the actions it
// is given, so it is destroyed before them, and the window before the container.
struct BeginnerLaneFixture : ::testing::Test {
    VirtualScheduler clock;
    FakeUiServices ui;
    std::shared_ptr<ScriptedLaneActions> actions =
        std::make_shared<ScriptedLaneActions>([this]() -> rx::Container& { return *container; });
    std::unique_ptr<rx::Container> container;
    std::unique_ptr<QWidget> window;
    // Both pointers below belong to the window's widget tree and dangle once the window is reset.
    Navigator* root = nullptr;
    LaneSection* section = nullptr;

    // The widgets are destroyed, including those waiting for deleteLater(), while the container is
    // still installed. The global state then drops its pointer before the container itself goes
    // with the fixture.
    void TearDown() override {
        window.reset();
        flush();
        if (container)
            globalState().setContainer(nullptr);
    }

    // The state first: lanes stored before the section is made are on when it opens.
    void makeState(const LaneSetup& setup = {}) {
        // The run time is 1000 when running and empty when stopped; setRunning() uses the same two
        // values.
        container = std::make_unique<rx::Container>(std::vector<rx::Override>{
            initProvider.overrideWithState(true),
            currentProfileIdProvider.overrideWithState(std::optional<qint64>(1)),
            groupsProvider.overrideWithState(laneGroups()),
            runTimeProvider.overrideWithState(setup.running ? std::optional<qint64>(1000)
                                                            : std::nullopt),
            activeLaneRoutesProvider.overrideWithState(setup.routes),
            uiServicesProvider.overrideWithValue(static_cast<UiServices*>(&ui)),
            laneActionsProvider.overrideWithValue(std::shared_ptr<LaneActions>(actions))});
        globalState().setContainer(container.get());
    }

    void mount(const LaneSetup& setup = {}) {
        // With a state already made, the running flag and the routes given here have no effect;
        // brightness and size still do. Pass the same setup to both calls.
        if (!container)
            makeState(setup);
        window = std::make_unique<QWidget>();
        const ColorScheme scheme =
            ColorScheme::fromSeed(0xFF2F7D95, setup.brightness, DynamicSchemeVariant::tonalSpot);
        // The scope is set before the navigator and the page are built, so they find this theme
        // from the start.
        AppTheme::provideScope(window.get(), AppTheme::fromScheme(scheme));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        root = new Navigator;
        layout->addWidget(root);
        auto* page = new QWidget;
        page->setAutoFillBackground(true);
        QPalette palette = page->palette();
        palette.setColor(QPalette::Window, OstruneTheme::ofScheme(scheme).canvas);
        page->setPalette(palette);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(16, 16, 16, 16);
        section = new LaneSection;
        column->addWidget(section);
        // Takes up the spare height, so the section stays at the top and does not stretch with the
        // window.
        column->addStretch(1);
        (void)root->push<bool>(new CommonDesktopRoute([page] { return page; }));
        window->resize(setup.size);
        window->show();
        settle();
    }

    // Without a target the lane keeps the one it had, so this cannot clear a target.
    void storeLane(LaneScene scene, bool on, std::optional<BeginnerProxyTarget> target = {}) {
        actions->store(scene, [&](ProxyLane& lane) {
            lane.enable = on;
            if (target)
                lane.target = target;
        });
        flush();
    }
    void setRunning(bool running) {
        container->read(runTimeProvider.notifier())
            ->set(running ? std::optional<qint64>(1000) : std::nullopt);
        flush();
    }
    // Delays are kept by node and URL together; the URL must be the one that is looked up,
    // settingUrl() or that of a group.
    void setDelay(const QString& node, const QString& url, qint64 value) {
        container->read(delayDataSourceProvider.notifier())
            ->setDelay(Delay{.name = node, .url = url, .value = value});
        flush();
    }
    QString settingUrl() const { return container->read(appSettingProvider).testUrl; }

    LaneTile* tile(LaneScene scene) const { return section->tile(scene); }
    QString status(LaneScene scene) const { return tile(scene)->body()->status()->row().text; }

    // processEvents() alone may leave deferred deletions waiting, so they are sent by hand. Three
    // rounds let events posted while handling others be handled too.
    static void flush() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The clock moves first, then the Qt events that its timers posted are delivered.
    void advance(int ms) {
        clock.advance(std::chrono::milliseconds(ms));
        flush();
    }
    // Steps of 16 ms, so the default of 3 frames moves the clock by 48 ms. Small steps let
    // animations pass through their frames instead of jumping to the end.
    void settle(int frames = 3) {
        flush();
        for (int i = 0; i < frames; ++i)
            advance(16);
    }
};

}  // namespace ostrune::test
