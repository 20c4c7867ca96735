/*
 * Drives Tray against a fake tray service that keeps the last menu, title, tooltip and icon along
 * with a log of calls. The fixture wires the tray actions to text records, so a click can be
 * followed from menu item to action. Tests pass a TrayState and Traffic to update(), then compare
 * the menu as text or click items taken from it. The throttler and render state are shared by the
 * whole process, so they are reset around each test, and delays run on a virtual clock.
 */
#include "platform/tray.h"

#include <gtest/gtest.h>

#include <QFile>

#include "common/render.h"
#include "common/throttler.h"
#include "fake_tray_service.h"
#include "l10n/app_localizations.h"
#include "platform/tray_container_handlers.h"
#include "run_task.h"
#include "temp_home.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

// Builds a group from names alone and leaves the other fields of Group and Proxy at their
// defaults. The order of the members is the order in the submenu.
Group makeGroup(const QString& name, const QStringList& members) {
    Group group;
    group.name = name;
    for (const QString& member : members) {
        Proxy proxy;
        proxy.name = member;
        group.all.append(proxy);
    }
    return group;
}

// Searches depth first, looking at an item before its submenu, so the first match in display order
// wins when labels repeat. The pointer refers into the given list and is valid only while that
// list lives. A label that is not found gives null, which the callers here dereference without a
// check, so the label must exist.
const MenuItem* itemLabelled(const QList<MenuItem>& items, const QString& label) {
    for (const MenuItem& item : items) {
        if (item.label == label)
            return &item;
        if (const MenuItem* found = itemLabelled(item.submenu, label))
            return found;
    }
    return nullptr;
}

struct TrayTest : ::testing::Test {
    test::VirtualScheduler clock;
    test::TempHome home;
    test::FakeTrayService service;
    QStringList calls;
    QStringList clipboard;
    QMap<QString, QString> selected;
    std::unique_ptr<Tray> tray;

    void SetUp() override {
        // A render pause scheduled by an earlier test would otherwise still be pending in the
        // shared throttler.
        throttler().cancel(FunctionTag::renderPause);
        // The expected menu texts are English, so the locale is fixed instead of taken from the
        // machine.
        AppLocalizations::load(Locale(QStringLiteral("en")));
        QFile icon(home.file(QStringLiteral("calvisto_icon.png")));
        ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
        icon.write("\x89PNG icon bytes");
        icon.close();
        TrayActions actions;
        actions.show = [this] { calls << "show"; };
        actions.updateStart = [this] { calls << "start"; };
        actions.updateSpeedStatistics = [this] { calls << "speed"; };
        actions.changeMode = [this](Mode m) { calls << "mode " + enumName(m); };
        actions.updateCurrentSelectedMap = [this](const QString& g, const QString& p) {
            calls << "record " + g + "/" + p;
        };
        actions.changeProxy = [this](const QString& g, const QString& p) {
            calls << "switch " + g + "/" + p;
        };
        actions.updateTun = [this] { calls << "tun"; };
        actions.updateSystemProxy = [this] { calls << "systemProxy"; };
        actions.updateAutoLaunch = [this] { calls << "autoLaunch"; };
        actions.handleExit = [this] { calls << "exit"; };
        // A group without an entry gives nullopt, which is distinct from a group whose selected
        // name is empty.
        actions.selectedProxyName = [this](const QString& group) -> std::optional<QString> {
            if (!selected.contains(group))
                return std::nullopt;
            return selected.value(group);
        };
        // The last argument receives copied text, so tests read it from a list instead of the
        // desktop clipboard.
        tray = std::make_unique<Tray>(service, actions, icon.fileName(),
                                      [this](const QString& text) { clipboard << text; });
    }
    void TearDown() override {
        // The pending pause is cancelled before rendering is resumed, so it cannot pause rendering
        // again for the next test.
        throttler().cancel(FunctionTag::renderPause);
        render().resume();
    }
    // Before the first update there is no menu, and the text is then empty.
    QString menuText() const { return service.menu ? service.menu->toText() : QString(); }
};

TEST_F(TrayTest, MenuSnapshots) {
    struct Case {
        const char* name;
        TrayState state;
        QString expected;
    };
    TrayState stopped;
    stopped.mode = Mode::global;
    stopped.autoLaunch = true;
    stopped.showTrayTitle = true;
    TrayState started;
    started.isStart = true;
    started.tunEnable = true;
    started.groups = {makeGroup("Auto", {"HK", "JP"}), makeGroup("Outer", {"Auto", "US"})};
    // Outer's selection is JP, which is not the name of a direct member, so neither Auto nor US is
    // ticked below it. JP is ticked under Auto, where it is a member.
    selected = {{"Auto", "JP"}, {"Outer", "JP"}};  // Outer resolves into the nested group
    const QString head = "Show\n";
    const QString tail = "Copying environment variables\n---\nExit\n";
    // Besides ticks, the two states differ in entries: TUN and System proxy appear in the started
    // menu only, and Start becomes Stop while staying unticked.
    const Case cases[] = {
        {"stopped, no groups", stopped,
         head +
             "[ ] Start\n[x] Speed statistics\n---\n[ ] Rule\n[x] Global\n[ ] Direct\n---\n"
             "[x] Auto launch\n" +
             tail},
        {"started with groups", started,
         head +
             "[ ] Stop\n[ ] Speed statistics\n---\n[x] Rule\n[ ] Global\n[ ] Direct\n---\n"
             "> Auto\n  [ ] HK\n  [x] JP\n> Outer\n  [ ] Auto\n  [ ] US\n---\n"
             "[x] TUN\n[ ] System proxy\n---\n[ ] Auto launch\n" +
             tail},
    };
    for (const Case& c : cases) {
        test::runTask(tray->update(c.state, Traffic{}));
        EXPECT_EQ(menuText().toStdString(), c.expected.toStdString()) << c.name;
    }
    EXPECT_EQ(service.toolTip, QStringLiteral("Ostrune"));
    // The service receives the icon as Base64 of the file's bytes. The content is not a real
    // image, so it must be passed on without decoding.
    EXPECT_EQ(service.iconBase64, QByteArray("\x89PNG icon bytes").toBase64());
    EXPECT_EQ(service.calls.first(), QStringLiteral("icon template=0 size=18"));
}

TEST_F(TrayTest, IdsAreFreshAndOnlySeparatorsAreDisabled) {
    TrayState state;
    state.groups = {makeGroup("G", {"a"})};
    test::runTask(tray->update(state, Traffic{}));
    // A copy is needed because the next update replaces the service's menu.
    const MenuModel first = *service.menu;
    test::runTask(tray->update(state, Traffic{}));
    QSet<qint64> ids;
    // A std::function, because the lambda calls itself for submenus. The id set is shared by both
    // menus, so an id reused after a rebuild fails just like a duplicate within one menu.
    std::function<void(const QList<MenuItem>&)> collect = [&](const QList<MenuItem>& items) {
        for (const MenuItem& item : items) {
            EXPECT_FALSE(ids.contains(item.id)) << item.label.toStdString();
            ids.insert(item.id);
            EXPECT_EQ(item.disabled, item.type == MenuItem::Type::separator);
            collect(item.submenu);
        }
    };
    collect(first.items());
    collect(service.menu->items());
}

TEST_F(TrayTest, TitleFollowsTheSwitchAndTheTraffic) {
    struct Case {
        bool show;
        Traffic traffic;
        QString expected;
    };
    // Values are scaled by 1024 and shown without decimals: 1536 / 1024 = 1.5 appears as 2 KB/s.
    // TB is the largest unit, so 2048 TB is not turned into a higher one.
    const Case cases[] = {
        {true, {0, 0}, "0 B/s \n 0 B/s"},
        {true, {1536, 0}, "2 KB/s \n 0 B/s"},
        {false, {1536, 2048}, ""},
        {true, {1024.0 * 1024 * 1024 * 1024 * 2048, 1}, "2048 TB/s \n 1 B/s"},
    };
    for (const Case& c : cases) {
        test::runTask(tray->updateTrayTitle(c.show, c.traffic));
        EXPECT_EQ(service.title, c.expected);
    }
    // A new sample with the same text leaves the title alone; a new text is set.
    service.calls.clear();
    // The sample is 2^51 + 10 bytes, which a double holds exactly. The traffic has therefore
    // changed, but the text is still 2048 TB/s, so the comparison must be made on the text.
    test::runTask(tray->updateTrayTitle(true, {1024.0 * 1024 * 1024 * 1024 * 2048 + 10, 1}));
    EXPECT_EQ(service.calls.count("title"), 0);
    test::runTask(tray->updateTrayTitle(true, {1536, 1}));
    EXPECT_EQ(service.calls.count("title"), 1);
    EXPECT_EQ(service.title, "2 KB/s \n 1 B/s");
    // Off is still set, so a running speed disappears from the icon.
    TrayState state;
    // The title still holds the speed set just before, so a full update with the switch off has to
    // clear it rather than skip the title.
    state.showTrayTitle = false;
    test::runTask(tray->update(state, Traffic{5000, 5000}));
    EXPECT_EQ(service.title, QString());
}

TEST_F(TrayTest, OlderMenuActsWithTheValuesItWasBuiltWith) {
    TrayState state;
    state.port = 7890;
    state.groups = {makeGroup("Proxy", {"HK", "JP"})};
    test::runTask(tray->update(state, Traffic{}));
    // Copied before the second update, so its items keep the actions made for port 7890 and the
    // group Proxy although the service now shows other values.
    const MenuModel older = *service.menu;
    state.port = 8899;
    state.groups = {makeGroup("Other", {"US"})};
    test::runTask(tray->update(state, Traffic{}));

    TrayContainerHandlers handlers(service, [this] { calls << "show"; });
    // One click on a proxy gives two actions in a fixed order: the selection is recorded first and
    // the switch follows.
    service.click(*itemLabelled(older.items(), "JP"));
    service.click(*itemLabelled(older.items(), "Copying environment variables"));
    service.click(*itemLabelled(older.items(), "Direct"));
    EXPECT_EQ(calls, QStringList({"record Proxy/JP", "switch Proxy/JP", "mode direct"}));
    EXPECT_EQ(clipboard, QStringList({"export all_proxy=http://127.0.0.1:7890"}));
}

TEST_F(TrayTest, PressesAndClicksOfTheManager) {
    TrayState state;
    state.isStart = true;
    test::runTask(tray->update(state, Traffic{}));
    TrayContainerHandlers handlers(service, [this] { calls << "show"; });

    // Right press while hidden: only the menu.
    service.pressRight();
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(service.calls.last(), QStringLiteral("popUp"));
    service.pressLeft();
    EXPECT_EQ(calls, QStringList({"show"}));

    // A click brings frames back and lets them stop again 5 s later.
    render().pause();
    clock.advance(5s);
    ASSERT_TRUE(render().isPaused());
    service.click(*itemLabelled(service.menu->items(), "TUN"));
    EXPECT_EQ(calls.last(), QStringLiteral("tun"));
    EXPECT_FALSE(render().isPaused());
    clock.advance(5s);
    EXPECT_TRUE(render().isPaused());

    test::runTask(tray->destroy());
    EXPECT_EQ(service.calls.last(), QStringLiteral("destroy"));
}

TEST_F(TrayTest, MissingIconFailsTheUpdate) {
    // Construction succeeds with an absent icon, because the file is needed only in update(). The
    // actions and the clipboard function are left empty, as the failure comes before they are
    // used.
    Tray broken(service, {}, home.file(QStringLiteral("missing.png")), {});
    EXPECT_THROW(test::runTask(broken.update(TrayState{}, Traffic{})), std::runtime_error);
}

}  // namespace
