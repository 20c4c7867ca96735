// The proxies page in the real window: tabs of groups, cards, choosing a node, delay tests
// against the stand-in core and its journal, the group sheet, and search.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "app_window.h"
#include "models/proxy_compute.h"
#include "providers/profile_state.h"
#include "providers/proxies_view.h"
#include "providers/proxy_selection.h"
#include "providers/settings.h"
#include "theme/app_theme.h"
#include "views/proxies/delay_test.h"
#include "views/proxies/delay_test_button.h"
#include "views/proxies/proxies_common.h"
#include "views/proxies/proxies_tab_view.h"
#include "views/proxies/proxies_view.h"
#include "views/proxies/proxy_card.h"
#include "views/proxies/proxy_grid_view.h"
#include "views/proxies/proxy_group_view.h"
#include "views/proxies/scroll_position_store.h"
#include "widgets/card/common_card.h"
#include "widgets/card/setting_text_card.h"
#include "widgets/common/common_floating_action_button.h"
#include "widgets/material/floating_action_button.h"
#include "widgets/material/icon_button.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/status/null_status.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// A select group whose member is a url-test group, a load-balance group, a 250-member group and
// 20 small ones; a few nodes carry "HK".
QByteArray bigProfile() {
    // The port, node addresses and group names built here are relied on by number and order in the
    // tests below: the groups come out as Proxy, Auto, Balance, Big, then Region 1 to Region 20.
    QByteArray yaml = "mixed-port: 7890\nproxies:\n";
    for (int i = 1; i <= 250; ++i) {
        // Multiples of 50 get the "HK" name, so 50, 100, 150, 200 and 250 give exactly five
        // matches for a search on "hk", and the other 245 nodes stay "node-".
        const QByteArray name = i % 50 == 0 ? QByteArray("HK ") + QByteArray::number(i)
                                            : QByteArray("node-") + QByteArray::number(i);
        yaml += "  - {name: \"" + name +
                "\", type: ss, server: 127.0.0.1, port: 8001, cipher: aes-128-gcm, password: a}\n";
    }
    yaml += "proxy-groups:\n";
    // The member order matters: the card tests click by index, with Auto at 0, Balance at 1,
    // node-1 at 2 and node-2 at 3.
    yaml += "  - {name: Proxy, type: select, proxies: [Auto, Balance, node-1, node-2]}\n";
    // Auto carries its own test URL, so its delays are kept under another key than those measured
    // with the default URL.
    yaml +=
        "  - {name: Auto, type: url-test, proxies: [node-3, node-4], url: "
        "\"http://127.0.0.1:9/auto\"}\n";
    yaml += "  - {name: Balance, type: load-balance, proxies: [node-5, node-6]}\n";
    // Big lists the nodes by number, which puts the node made for i at index i - 1 before any
    // sorting.
    yaml += "  - {name: Big, type: select, proxies: [";
    for (int i = 1; i <= 250; ++i) {
        if (i > 1)
            yaml += ", ";
        yaml +=
            i % 50 == 0 ? "\"HK " + QByteArray::number(i) + "\"" : "node-" + QByteArray::number(i);
    }
    yaml += "]}\n";
    // With the four groups above, these twenty make 24 tabs, more than the bar can hold at 1000
    // pixels.
    for (int g = 1; g <= 20; ++g) {
        yaml += "  - {name: \"Region " + QByteArray::number(g) +
                "\", type: select, proxies: [node-7, node-8]}\n";
    }
    yaml += "rules:\n  - MATCH,Proxy\n";
    return yaml;
}

// Holds the helpers shared by the page tests. The tab view and grid are looked up on each call
// instead of being stored, because searches, tab changes and navigation can replace them. The
// journal and the sort counter keep growing, so tests take a count first and compare with it
// later.
class ProxiesPageTest : public AppWindowFixture {
protected:
    void TearDown() override {
        // A reload of the groups still on its way when the core goes would never end.
        if (application()) {
            // The clock is moved past the delay before a reload, then settle gets a condition that
            // cannot become true, so it runs events until its limit is used up and the reload can
            // finish.
            clock.advance(700ms);
            settle([] { return false; }, 400);
        }
        AppWindowFixture::TearDown();
    }

    // The page shown at 1000 x 700 with the big profile.
    void openPage(const nlohmann::ordered_json& script = nlohmann::ordered_json::object()) {
        // The script goes in before the window is mounted, so the core has its prepared answers
        // before the page can ask for a delay.
        coreFiles.setScript(script);
        // The ASSERT macros return from the function they stand in, which is why these helpers
        // return void. A failure here leaves openPage but not the test that called it.
        ASSERT_TRUE(mountAt(QSize(1000, 700)));
        ASSERT_TRUE(importProfile(bigProfile(), QStringLiteral("big.yaml")));
        ASSERT_TRUE(goTo(PageLabel::proxies));
        // Waits for a tab controller as well as the page: the tab view has one only while there
        // are groups to show, so its presence means the imported profile has reached the page.
        ASSERT_TRUE(settle([&] {
            _page = find<ProxiesView>(QStringLiteral("proxies"));
            return tabs() && tabs()->controller();
        }));
        drawFrames(10);
    }
    ProxiesView* page() const {
        // Uses the page found by openPage while it is alive, and otherwise searches the window,
        // which also serves tests that mount their own profile without openPage.
        return _page ? _page.data() : find<ProxiesView>(QStringLiteral("proxies"));
    }
    // A QPointer turns null when the page is destroyed, so page() falls back to a search and does
    // not return a dangling pointer.
    QPointer<ProxiesView> _page;
    ProxiesTabView* tabs() const { return page() ? page()->tabView() : nullptr; }
    // Null while there is no page, no tab view or no current group page, so it can be polled
    // inside a settle condition.
    ProxyGridView* grid() const {
        ProxyGroupView* current = tabs() ? tabs()->currentPage() : nullptr;
        return current ? current->grid() : nullptr;
    }
    // Clicks the tab as a user would, then waits until the stored current group has this name, so
    // later calls to grid() refer to the right page. Asking for the tab already current passes the
    // wait at once.
    void clickTab(const QString& name) {
        ProxiesTabBar* bar = tabs()->tabBar();
        // A name missing from the bar gives -1, which the assertion below stops before it is used
        // as a tab index.
        const int index = int(bar->names().indexOf(name));
        ASSERT_GE(index, 0) << name.toStdString();
        // Far tabs first come into view.
        bar->scrollTo(bar->tabRect(index).left() + bar->scrollOffset() - 10);
        // The rectangle is asked for again because it moves with the scroll offset; the one used
        // for scrolling no longer matches the tab's place on the bar.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center().toPoint());
        ASSERT_TRUE(settle([&] { return getCurrentGroupName() == name; }));
        drawFrames(30);
    }
    // Clicks a point 30 pixels right and 12 down from the card's corner. It does not scroll, so
    // the card must already be in view. The clock is not advanced, so a check right after it sees
    // the immediate choice, before the delayed switch.
    void clickCard(qsizetype index) {
        ProxyGridView* g = grid();
        const QPoint at = g->cellRect(index).topLeft().toPoint() + QPoint(30, 12);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    // Counts every call of the method since the core's journal began, so a test compares it with
    // an earlier count and not with zero.
    int journalCount(const std::string& method) const {
        int n = 0;
        for (const auto& line : coreFiles.journal())
            n += line.value("method", "") == method ? 1 : 0;
        return n;
    }
    // Delays are keyed first by test URL, then by node name. A value of 0 means a test is running,
    // -1 that it failed, and an absent value that the node is untested.
    DelayMap delays() const { return rootContainer().read(delayDataSourceProvider); }
    // This counter goes up by one when a batch of delay tests ends, which the tests use as the
    // sign that the batch is over.
    qint64 sortNum() const { return rootContainer().read(sortNumProvider); }
};

using ProxyCardChoice = ProxiesPageTest;
using DelayTests = ProxiesPageTest;
using ProxiesTab = ProxiesPageTest;
using ProxyGrid = ProxiesPageTest;

// ---- geometry and the indicator, without a window ----

TEST(ProxyCard, HeightsFromTheLineHeights) {
    const ProxiesLineHeights lines{20, 16, 14, 22};
    struct Case {
        ProxyCardType type;
        double height;
    };
    for (const Case c : {Case{ProxyCardType::expand, 104}, Case{ProxyCardType::shrink, 84},
                         Case{ProxyCardType::min, 64}}) {
        EXPECT_EQ(itemHeightOf(lines, c.type), c.height) << enumName(c.type).toStdString();
    }
    EXPECT_EQ(listHeaderHeightOf(lines), 68);
    // Five columns, index 12: row 2.
    EXPECT_EQ(scrollOffsetOfIndex(12, 5, 104), 2 * 104 + 8);
    // The offset is row x height + (row - 1) x 8, so the first row gives -8. Index 4 is the last
    // cell of that row with five columns and must give the same result; the 16 added by the caller
    // then makes it 8.
    EXPECT_EQ(scrollOffsetOfIndex(0, 5, 104), -8);
    EXPECT_EQ(scrollOffsetOfIndex(4, 5, 104), -8);
    // The tab layout's locate: row 5 gives 5 x h + 4 x 8 (the caller adds 16).
    EXPECT_EQ(scrollOffsetOfIndex(25, 5, 84), 5 * 84 + 4 * 8);
}

TEST(ProxyCard, IndicatorStatesTextsAndColours) {
    struct Case {
        std::optional<qint64> value;
        DelayIndicatorKind kind;
        const char* text;
        QRgb colour;
    };
    // The cases sit on the borders: 0 and -1 are markers and not times, 1 is the smallest real
    // time, and the colour changes between 599 and 600.
    const Case cases[] = {
        {std::nullopt, DelayIndicatorKind::untested, nullptr, 0},
        {0, DelayIndicatorKind::running, nullptr, 0},
        {-1, DelayIndicatorKind::failed, "Timeout", 0xFFF44336},
        {1, DelayIndicatorKind::measured, "1 ms", 0xFF4CAF50},
        {599, DelayIndicatorKind::measured, "599 ms", 0xFF4CAF50},
        {600, DelayIndicatorKind::measured, "600 ms", 0xFFC57F0A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? QString::number(*c.value).toStdString() : "absent");
        EXPECT_EQ(delayIndicatorKind(c.value), c.kind);
        // A null text marks the two states that show no number. Skipping them also keeps the
        // absent value from being dereferenced.
        if (c.text) {
            EXPECT_EQ(delayText(*c.value), QString::fromLatin1(c.text));
            EXPECT_EQ(delayColor(*c.value).rgba(), c.colour);
        }
    }
    // Both the newline and U+2028, the Unicode line separator, become spaces, so a name cannot
    // break a card's text into more lines.
    EXPECT_EQ(ProxyCardPainter::displayText(QStringLiteral("a\nb\u2028c")),
              QStringLiteral("a b c"));
}

// ---- the page ----

TEST_F(ProxiesPageTest, TabsForEveryShownGroupAndTheCurrentGroupsCards) {
    openPage();
    // The expected names come from the same provider the page reads, so this compares both content
    // and order with the bar.
    const QList<Group> shown = getCurrentGroups();
    QList<QString> names;
    for (const Group& group : shown)
        names << group.name;
    EXPECT_EQ(tabs()->tabBar()->names(), names);
    EXPECT_FALSE(names.contains(QStringLiteral("GLOBAL")));
    // Proxy, Auto, Balance and Big plus twenty regions make 24; GLOBAL would be a 25th and is left
    // out in rule mode.
    EXPECT_EQ(names.size(), 24);
    ASSERT_TRUE(grid());
    EXPECT_EQ(grid()->groupName(), names.first());
    EXPECT_EQ(getCurrentGroupName(), names.first());
    // The bar overflows: the group menu lies over its end.
    EXPECT_TRUE(tabs()->isOverflow());
    EXPECT_TRUE(tabs()->moreButton()->isVisible());
    EXPECT_TRUE(page()->delayTestButton()->isVisible());
    EXPECT_TRUE(page()->locateButton()->isVisible());
    shot(QStringLiteral("proxies_1000_rail"));
}

TEST_F(ProxyCardChoice, ChoosingNodesInSelectAutomaticAndLoadBalanceGroups) {
    openPage();
    // A select group: the card is selected at once, five clicks give one switch.
    ASSERT_EQ(grid()->groupName(), QStringLiteral("Proxy"));
    // The indexes run 0, 1, 2, 3, 0, so the last choice is Auto, the name the single switch must
    // carry.
    for (int i = 0; i < 5; ++i) {
        clickCard(i % 4);
        EXPECT_EQ(rootContainer().read(proxyNameProvider(QStringLiteral("Proxy"))),
                  grid()->members()[i % 4].name);
        EXPECT_TRUE(grid()->lookOf(i % 4).selected);
        // Each step is shorter than the wait before a switch is sent, so the next click replaces
        // the waiting one.
        clock.advance(100ms);
    }
    // Taken after the last click, so that exactly one more switch is expected from here on.
    const int before = journalCount("changeProxy");
    ASSERT_TRUE(settle([&] { return journalCount("changeProxy") > before; }));
    // The extra frames give a second switch time to appear, which the equality below would then
    // catch.
    drawFrames(60);
    EXPECT_EQ(journalCount("changeProxy"), before + 1);
    // The data field is a string holding JSON, so it is parsed a second time. With no switch in
    // the journal this returns a null value, on which value() throws, so it is used only after one
    // has been recorded.
    const auto lastChange = [&] {
        nlohmann::ordered_json last;
        for (const auto& line : coreFiles.journal()) {
            if (line.value("method", "") == "changeProxy")
                last = nlohmann::ordered_json::parse(line["data"].get<std::string>());
        }
        return last;
    };
    EXPECT_EQ(lastChange().value("proxy-name", ""), "Auto");

    // Pressing the card already chosen keeps the choice and still asks the core to switch.
    ASSERT_TRUE(grid()->lookOf(0).selected);
    // In a select group a repeated press does not clear the choice, unlike the pinned card of the
    // automatic group further down.
    clickCard(0);
    EXPECT_EQ(rootContainer().read(proxyNameProvider(QStringLiteral("Proxy"))), "Auto");
    EXPECT_TRUE(grid()->lookOf(0).selected);
    ASSERT_TRUE(settle([&] { return journalCount("changeProxy") > before + 1; }));
    EXPECT_EQ(lastChange().value("group-name", ""), "Proxy");
    EXPECT_EQ(lastChange().value("proxy-name", ""), "Auto");

    // An automatic group: pressing a card pins it, pressing another pins that one instead,
    // pressing the pinned card unpins it.
    clickTab(QStringLiteral("Auto"));
    // The choice is an optional name: an empty string means it was unpinned, while no value means
    // nothing was ever stored, as is checked for Balance at the end.
    const auto autoChoice = [&] {
        return rootContainer().read(proxyNameProvider(QStringLiteral("Auto")));
    };
    clickCard(1);
    EXPECT_EQ(autoChoice(), "node-4");
    EXPECT_TRUE(grid()->lookOf(1).pinned);
    shot(QStringLiteral("proxies_card_pinned"));
    clickCard(0);
    EXPECT_EQ(autoChoice(), "node-3");
    EXPECT_TRUE(grid()->lookOf(0).pinned);
    EXPECT_FALSE(grid()->lookOf(1).pinned);
    clickCard(0);
    EXPECT_EQ(autoChoice(), "");
    EXPECT_FALSE(grid()->lookOf(0).pinned);
    clock.advance(700ms);
    ASSERT_TRUE(settle([&] { return lastChange().value("group-name", "") == "Auto"; }));
    // The default "x" tells a missing field from an empty one: the core must be sent an empty name
    // to unpin.
    EXPECT_EQ(lastChange().value("proxy-name", "x"), "");

    // A load-balance group cannot be chosen.
    clickTab(QStringLiteral("Balance"));
    // The count is taken before the press and compared after the clock has passed the switch
    // delay, so a switch sent late would also fail the test.
    const int changes = journalCount("changeProxy");
    clickCard(0);
    ASSERT_TRUE(settle([&] {
        return toasts.contains(QStringLiteral("The current proxy group cannot be selected."));
    }));
    clock.advance(700ms);
    drawFrames(30);
    EXPECT_EQ(journalCount("changeProxy"), changes);
    // Not even an empty choice may be stored for a load-balance group.
    EXPECT_FALSE(rootContainer().read(proxyNameProvider(QStringLiteral("Balance"))).has_value());
}

TEST_F(DelayTests, ABatchOfTwoHundredFiftyKeepsAtMostAHundredInFlight) {
    nlohmann::ordered_json script;
    nlohmann::ordered_json answers = nlohmann::ordered_json::object();
    for (int i = 1; i <= 250; ++i) {
        // These names must follow the same rule as bigProfile, or a node would have no scripted
        // answer.
        const std::string name =
            i % 50 == 0 ? "HK " + std::to_string(i) : "node-" + std::to_string(i);
        // Answers held back for 300 ms make the requests overlap; if each came at once, the number
        // in flight would say nothing about the limit.
        answers[name] = {{"value", 120}, {"afterMs", 300}};
    }
    // The slowest measured node, so that sorting must place it just before the failed one.
    answers["node-2"] = {{"value", 700}, {"afterMs", 300}};
    answers["node-3"] = {{"malformed", true}};
    script["delays"] = answers;
    openPage(script);
    rootContainer().read(proxiesStyleSettingProvider.notifier())->update([](ProxiesStyleProps p) {
        p.sortType = ProxiesSortType::delay;
        return p;
    });
    // The reload the new sort asks for comes first.
    const int sorted = journalCount("getProxies");
    clock.advance(700ms);
    ASSERT_TRUE(settle([&] { return journalCount("getProxies") > sorted; }));
    clickTab(QStringLiteral("Big"));
    // Noted before the press, because the end of the batch is recognised by this counter moving on
    // by one.
    const qint64 sortBefore = sortNum();
    DelayTestButton* button = page()->delayTestButton();
    FloatingActionButton* fab = button->button()->button();
    QTest::mouseClick(fab, Qt::LeftButton, {}, fab->rect().center());
    // Every member is marked running at once.
    QString url = rootContainer().read(realTestUrlProvider(std::nullopt));
    // No events run between the click and this count, so the members must be marked within the
    // click itself. An untested node has no value and does not compare equal to 0.
    int running = 0;
    for (const auto& value : delays().value(url))
        running += value == 0 ? 1 : 0;
    EXPECT_EQ(running, 250);
    EXPECT_TRUE(button->isBusy());
    // A second press while it runs starts nothing.
    QTest::mouseClick(fab, Qt::LeftButton, {}, fab->rect().center());
    drawFrames(30);
    EXPECT_TRUE(button->isBusy());
    shot(QStringLiteral("proxies_batch_running"));
    ASSERT_TRUE(settle([&] { return sortNum() == sortBefore + 1; }));
    // Read as soon as the batch ends, before the delayed reload, so that the later wait cannot be
    // met by an earlier getProxies call.
    const int reloads = journalCount("getProxies");
    int tests = 0;
    long long most = 0;
    for (const auto& line : coreFiles.journal()) {
        if (line.value("method", "") == "asyncTestDelay") {
            ++tests;
            // The core notes how many tests were open at each call; the highest of these is the
            // peak. The default is 0LL because std::max needs both arguments to be of one type.
            most = std::max(most, line.value("inFlight", 0LL));
        }
    }
    // Exactly one request per member: the second press would have raised this number had it
    // started a batch.
    EXPECT_EQ(tests, 250);
    EXPECT_LE(most, 100);
    EXPECT_GE(most, 50);  // they do go out together
    drawFrames(40);
    const auto table = delays().value(url);
    EXPECT_EQ(table.value(QStringLiteral("node-1")), 120);
    EXPECT_EQ(table.value(QStringLiteral("node-2")), 700);
    EXPECT_EQ(table.value(QStringLiteral("node-3")), -1);  // unreadable answer
    // Checked again after more frames, so a second batch finishing late would show up here.
    EXPECT_EQ(sortNum(), sortBefore + 1);
    ASSERT_TRUE(settle([&] { return !button->isBusy(); }));
    // Read and sorted again 600 ms after the end: measured ascending, the failed one last.
    ASSERT_TRUE(settle([&] { return journalCount("getProxies") > reloads; }));
    // With 250 members the failed node-3 stands at index 249 and node-2 with 700 ms at 248, behind
    // the nodes that took 120 ms.
    ASSERT_TRUE(settle([&] {
        for (const Group& g : getCurrentGroups()) {
            if (g.name == QStringLiteral("Big"))
                return g.all.last().name == QStringLiteral("node-3") &&
                       g.all[248].name == QStringLiteral("node-2");
        }
        return false;
    }));
    drawFrames(30);
    shot(QStringLiteral("proxies_batch_done"));
}

TEST_F(DelayTests, SortedByDelayTheUntestedStandBetweenMeasuredAndFailed) {
    nlohmann::ordered_json script;
    // A plain number is answered as the delay, and the malformed entry becomes a failure. The
    // values are out of order on purpose: sorted they read 40, 90, 200, 300.
    script["delays"] = {{"HK 50", 300},
                        {"HK 100", 90},
                        {"HK 150", {{"malformed", true}}},
                        {"HK 200", 200},
                        {"HK 250", 40}};
    openPage(script);
    rootContainer().read(proxiesStyleSettingProvider.notifier())->update([](ProxiesStyleProps p) {
        p.sortType = ProxiesSortType::delay;
        return p;
    });
    // The new sort order causes a reload of its own. Waiting for it here keeps it from being
    // mistaken for the one after the batch.
    const int sorted = journalCount("getProxies");
    clock.advance(700ms);
    ASSERT_TRUE(settle([&] { return journalCount("getProxies") > sorted; }));
    // Only the five "HK" members of the big group are shown, so only they are tested.
    clickTab(QStringLiteral("Big"));
    page()->_onSearch(QStringLiteral("hk"));
    drawFrames(10);
    // Confirms that the filter is in place before the press, since the button tests the members
    // shown.
    ASSERT_EQ(grid()->members().size(), 5);
    const qint64 sortBefore = sortNum();
    const int reloads = journalCount("getProxies");
    FloatingActionButton* fab = page()->delayTestButton()->button()->button();
    QTest::mouseClick(fab, Qt::LeftButton, {}, fab->rect().center());
    ASSERT_TRUE(settle([&] { return sortNum() == sortBefore + 1; }));
    ASSERT_TRUE(settle([&] { return journalCount("getProxies") > reloads; }));
    QStringList order;
    // The order is read through getGroups, where Big still has all 250 members although the search
    // shows five. The list is cleared on each try, because the condition runs many times.
    ASSERT_TRUE(settle([&] {
        order.clear();
        for (const Group& g : getGroups()) {
            if (g.name == QStringLiteral("Big")) {
                for (const Proxy& member : g.all)
                    order << member.name;
            }
        }
        return order.size() == 250 && order.first() == QStringLiteral("HK 250");
    })) << order.mid(0, 6).join(", ").toStdString();
    // Measured ascending, then the 245 never tested, then the failed one.
    EXPECT_EQ(order.mid(0, 4), (QStringList{QStringLiteral("HK 250"), QStringLiteral("HK 100"),
                                            QStringLiteral("HK 200"), QStringLiteral("HK 50")}));
    EXPECT_EQ(order.last(), QStringLiteral("HK 150"));
    // Index 4 to 248 are the 245 untested nodes: 4 measured + 245 untested + 1 failed = 250.
    for (const QString& name : order.mid(4, 245))
        EXPECT_TRUE(name.startsWith(QStringLiteral("node-"))) << name.toStdString();
}

TEST_F(DelayTests, ABatchOfANeverBuiltPageAndAnEmptyList) {
    openPage();
    const int before = journalCount("asyncTestDelay");
    // The current group is stored but its page never built.
    updateCurrentGroupName(QStringLiteral("Region 20"));
    drawFrames(5);
    // Both halves of the test count from here: the real batch must add one and the empty list
    // another.
    const qint64 sortBefore = sortNum();
    bool done = false;
    // The lambda takes its data as parameters and captures nothing, because the closure is gone
    // after this statement while the coroutine may still be suspended. Parameters live in the
    // coroutine's own frame, and the flag they refer to belongs to the test body.
    auto run = [](ProxiesTabView* view, bool& done) -> QCoro::Task<> {
        co_await view->delayTestCurrentGroup();
        done = true;
    }(tabs(), done);
    ASSERT_TRUE(settle([&] { return done; }));
    // Region 20 holds node-7 and node-8, so two requests go out although no grid for that group
    // exists.
    EXPECT_EQ(journalCount("asyncTestDelay"), before + 2);
    EXPECT_EQ(sortNum(), sortBefore + 1);

    done = false;
    // An empty list sends no request, yet the batch still ends in the normal way and moves the
    // sort counter.
    auto empty = [](bool& done) -> QCoro::Task<> {
        co_await delayTest({}, std::nullopt);
        done = true;
    }(done);
    ASSERT_TRUE(settle([&] { return done; }));
    EXPECT_EQ(sortNum(), sortBefore + 2);
    EXPECT_EQ(journalCount("asyncTestDelay"), before + 2);
}

TEST_F(DelayTests, AMemberResolvesThroughNestedGroupsAndTwoMembersShareANode) {
    nlohmann::ordered_json script;
    script["delays"] = {{"node-3", 40}, {"node-4", 90}};
    openPage(script);
    // Proxy's member Auto is a url-test group: its current node (node-3, the faster) is tested
    // with Auto's URL.
    bool done = false;
    // The second argument names no test URL, so each member falls back to the URL of its own group
    // or to the default one.
    auto run = [](bool& done) -> QCoro::Task<> {
        co_await delayTest(
            {Proxy{QStringLiteral("Auto"), QStringLiteral("URLTest"), std::nullopt},
             Proxy{QStringLiteral("node-3"), QStringLiteral("Shadowsocks"), std::nullopt}},
            std::nullopt);
        done = true;
    }(done);
    ASSERT_TRUE(settle([&] { return done; }));
    drawFrames(5);
    const auto sent = coreFiles.journal();
    QStringList tested;
    for (const auto& line : sent) {
        if (line.value("method", "") == "asyncTestDelay") {
            const auto params = nlohmann::ordered_json::parse(line["data"].get<std::string>());
            // Node and URL are joined into one string, so the checks below prove the pair and not
            // just that each appeared somewhere.
            tested << QString::fromStdString(params.value("proxy-name", "") + "@" +
                                             params.value("test-url", ""));
        }
    }
    // The plain node-3 is tested with this default URL, so the same node is requested twice, once
    // for each URL.
    const QString fallback = rootContainer().read(realTestUrlProvider(std::nullopt));
    EXPECT_TRUE(tested.contains(QStringLiteral("node-3@http://127.0.0.1:9/auto")))
        << tested.join(", ").toStdString();
    EXPECT_TRUE(tested.contains(QStringLiteral("node-3@") + fallback))
        << tested.join(", ").toStdString();
    // Auto is a group and is read through its current node, so asking for its delay gives node-3's
    // 40.
    EXPECT_EQ(rootContainer().read(delayProvider(DelayKey{QStringLiteral("Auto"), std::nullopt})),
              40);
}

TEST_F(DelayTests, TheSortAtTheEndSeesEveryAnswerOfTheBatch) {
    nlohmann::ordered_json script;
    // node-8 answers 200 ms after node-7, so a batch that ended on the first answer would sort
    // while node-8 was still marked as running.
    script["delays"] = {{"node-7", 120}, {"node-8", {{"value", 90}, {"afterMs", 200}}}};
    openPage(script);
    const QString url = rootContainer().read(realTestUrlProvider(std::nullopt));
    // What the table holds when the sort counter moves: the groups are sorted by it.
    std::optional<QMap<QString, std::optional<qint64>>> seenAtSort;
    // The table is copied at the moment the counter changes. Reading it after the batch would not
    // show whether the last answer came before or after the sort. The subscription is kept in a
    // variable for the rest of the test.
    auto watch = rootContainer().listen(sortNumProvider, [&](const qint64&) {
        seenAtSort = rootContainer().read(delayDataSourceProvider).value(url);
    });
    bool done = false;
    auto run = [](bool& done) -> QCoro::Task<> {
        co_await delayTest(
            {Proxy{QStringLiteral("node-7"), QStringLiteral("Shadowsocks"), std::nullopt},
             Proxy{QStringLiteral("node-8"), QStringLiteral("Shadowsocks"), std::nullopt}},
            std::nullopt);
        done = true;
    }(done);
    ASSERT_TRUE(settle([&] { return done; }));
    // Checked first, because without a counter change the optional is empty and the reads below
    // would dereference nothing.
    ASSERT_TRUE(seenAtSort.has_value());
    EXPECT_EQ(seenAtSort->value(QStringLiteral("node-7")), 120);
    EXPECT_EQ(seenAtSort->value(QStringLiteral("node-8")), 90);
}

TEST_F(DelayTests, AnAnswerAfterAProfileSwitchIsDropped) {
    nlohmann::ordered_json script;
    // The 400 ms leave room to change the profile while the request is still open.
    script["delays"] = {{"node-7", {{"value", 120}, {"afterMs", 400}}}};
    openPage(script);
    const QString url = rootContainer().read(realTestUrlProvider(std::nullopt));
    const qint64 sortBefore = sortNum();
    bool done = false;
    auto run = [](bool& done) -> QCoro::Task<> {
        co_await delayTest(
            {Proxy{QStringLiteral("node-7"), QStringLiteral("Shadowsocks"), std::nullopt}},
            std::nullopt);
        done = true;
    }(done);
    // The coroutine runs up to its first wait before the call returns, so the running mark is
    // already there without any events.
    EXPECT_EQ(delays().value(url).value(QStringLiteral("node-7")), 0);
    // Another current profile before the answer comes.
    rootContainer().read(currentProfileIdProvider.notifier())->set(std::nullopt);
    ASSERT_TRUE(settle([&] { return done; }));
    drawFrames(5);
    // Only the late 120 is ruled out; whether the entry is still 0 or gone after the switch is
    // left open.
    EXPECT_NE(delays().value(url).value(QStringLiteral("node-7")), 120);
    // Dropping the answer must not stop the batch from ending, so the counter still goes up.
    EXPECT_EQ(sortNum(), sortBefore + 1);
}

TEST_F(ProxiesPageTest, SearchKeepsMatchingMembersAndLeavingClearsIt) {
    openPage();
    ASSERT_TRUE(tabs()->isOverflow());
    page()->_onSearch(QStringLiteral("hk"));
    drawFrames(10);
    // Only Big has members with "HK" in their names, so the other 23 tabs disappear, and the
    // search ignores case.
    const QList<QString> names = tabs()->tabBar()->names();
    EXPECT_EQ(names, QList<QString>{QStringLiteral("Big")});
    // One short name fits: no group menu over the bar.
    EXPECT_EQ(tabs()->tabBar()->maxScrollExtent(), 0);
    EXPECT_FALSE(tabs()->isOverflow());
    EXPECT_FALSE(tabs()->moreButton()->isVisible());
    shot(QStringLiteral("proxies_tabs_fit"));
    ASSERT_TRUE(grid());
    EXPECT_EQ(grid()->members().size(), 5);
    for (const Proxy& member : grid()->members())
        EXPECT_TRUE(member.name.startsWith(QStringLiteral("HK")));
    // Group names are not matched.
    page()->_onSearch(QStringLiteral("region"));
    drawFrames(10);
    EXPECT_TRUE(tabs()->emptyView()->isVisible());
    EXPECT_EQ(tabs()->emptyView()->label()->text(), QStringLiteral("No Proxies yet"));
    // With no group left there is no controller either, so code that uses it must allow for null.
    EXPECT_FALSE(tabs()->controller());
    shot(QStringLiteral("proxies_empty"));
    page()->_onSearch(QString());
    drawFrames(10);
    // All the names again: the bar overflows and the menu is back.
    EXPECT_TRUE(tabs()->isOverflow());
    EXPECT_TRUE(tabs()->moreButton()->isVisible());
    // Leaving for another page and coming back must find the query empty.
    ASSERT_TRUE(goTo(PageLabel::profiles));
    ASSERT_TRUE(goTo(PageLabel::proxies));
    EXPECT_TRUE(rootContainer().read(queryProvider(QueryTag::proxies)).isEmpty());
}

TEST_F(ProxiesPageTest, GlobalModeShowsTheGlobalGroupAndRuleModeHidesIt) {
    openPage();
    // Changes the mode through the configuration provider, as a setting would, and draws some
    // frames so the tabs can follow.
    const auto setMode = [&](Mode mode) {
        rootContainer()
            .read(patchClashConfigProvider.notifier())
            ->update([mode](PatchClashConfig c) {
                c.mode = mode;
                return c;
            });
        drawFrames(10);
    };
    setMode(Mode::global);
    ASSERT_TRUE(
        settle([&] { return tabs()->tabBar()->names().contains(QStringLiteral("GLOBAL")); }));
    setMode(Mode::rule);
    EXPECT_FALSE(tabs()->tabBar()->names().contains(QStringLiteral("GLOBAL")));
}

TEST_F(ProxiesTab, AnOverflowingBarShowsTheGroupMenuInTheFirstFrame) {
    openPage();
    // Made and shown in one go, as a page placed by a layout is: nothing resizes it after.
    auto* own = new ProxiesTabView;
    own->resize(600, 500);
    own->show();
    // One pass of events and no drawn frames: the menu must be right from the first layout, not
    // after a later update.
    QCoreApplication::processEvents();
    EXPECT_TRUE(own->isOverflow());
    EXPECT_TRUE(own->moreButton()->isVisible());
    // The view has no parent, so the test has to delete it itself.
    delete own;
}

TEST_F(ProxiesTab, TheTabControllerFollowsTheShownNames) {
    openPage();
    clickTab(QStringLiteral("Balance"));
    // The number of controllers made so far shows whether a later change built a new one or moved
    // the existing one.
    const int made = tabs()->controllersMade();
    // A search that hides the current group: the first tab and its group become current.
    page()->_onSearch(QStringLiteral("node-7"));
    // Balance holds node-5 and node-6 and is hidden by this search. Proxy and Auto have no match
    // either, so Big becomes the first tab.
    ASSERT_TRUE(settle([&] { return getCurrentGroupName() == QStringLiteral("Big"); }));
    EXPECT_EQ(tabs()->controller()->index(), 0);
    EXPECT_EQ(tabs()->controllersMade(), made + 1);
    // The current group still shown after a search: it stays current at its new place.
    page()->_onSearch(QString());
    drawFrames(5);
    clickTab(QStringLiteral("Region 3"));
    page()->_onSearch(QStringLiteral("node-8"));
    drawFrames(10);
    EXPECT_EQ(getCurrentGroupName(), QStringLiteral("Region 3"));
    // The groups left with node-8 are Big, Region 1, Region 2 and Region 3, which puts the current
    // one at index 3.
    EXPECT_EQ(tabs()->controller()->index(), 3);
    // The sheet's choice moves the tab without a new controller.
    page()->_onSearch(QString());
    drawFrames(10);
    const int before = tabs()->controllersMade();
    tabs()->showMoreMenu();
    drawFrames(40);
    shot(QStringLiteral("proxies_group_sheet"));
    const QList<SettingTextCard*> cards =
        window->findChildren<SettingTextCard*>(QStringLiteral("proxyGroupChoice"));
    // The sheet has one card for each tab, in the same order, so a tab's index can be used to pick
    // its card.
    ASSERT_EQ(cards.size(), tabs()->tabBar()->names().size());
    // Held in a QPointer because closing the sheet may destroy the card; the last check accepts a
    // card that is gone or hidden.
    QPointer<SettingTextCard> big = cards[tabs()->tabBar()->names().indexOf(QStringLiteral("Big"))];
    QTest::mouseClick(big->card()->surface(), Qt::LeftButton, {},
                      big->card()->surface()->rect().center());
    drawFrames(60);
    EXPECT_EQ(getCurrentGroupName(), QStringLiteral("Big"));
    // The set of names did not change, so the existing controller must be moved and not replaced.
    EXPECT_EQ(tabs()->controllersMade(), before);
    // With no search the order is Proxy, Auto, Balance, Big, so Big is at index 3.
    EXPECT_EQ(tabs()->tabBar()->current(), 3);
    // The sheet closes.
    EXPECT_TRUE(settle([&] { return !big || !big->isVisible(); }));
}

TEST_F(ProxyGrid, LocateScrollsALongPageAndPositionsOutliveThePage) {
    openPage();
    clickTab(QStringLiteral("Big"));
    // node-200 chosen: far down the grid.
    const qsizetype index = 199;
    // The choice is stored directly, since the card is out of view and clickCard does not scroll.
    // The offset of 0 checked below shows that choosing alone does not move the grid.
    rootContainer()
        .read(profilesActionProvider.notifier())
        ->updateCurrentSelectedMap(QStringLiteral("Big"), grid()->members()[index].name);
    drawFrames(5);
    EXPECT_EQ(grid()->scrollOffset(), 0);
    QTest::mouseClick(page()->locateButton(), Qt::LeftButton);
    drawFrames(40);
    // Follows the page's own sum: the offset of the card's row plus 16, limited to the end of the
    // list, because a late row may not be able to reach the top.
    const double expected =
        std::min<double>(grid()->maxScrollOffset(),
                         scrollOffsetOfIndex(index, grid()->columns(), grid()->itemHeight()) + 16);
    EXPECT_NEAR(grid()->scrollOffset(), expected, 1);
    EXPECT_TRUE(grid()->cellRect(index).bottom() <= grid()->viewport()->height());
    shot(QStringLiteral("proxies_located"));
    // Only the cells in view watch their values.
    EXPECT_LT(grid()->watchedCount(), 60);
    // A short page does not scroll.
    const int kept = grid()->scrollOffset();
    clickTab(QStringLiteral("Region 1"));
    QTest::mouseClick(page()->locateButton(), Qt::LeftButton);
    drawFrames(30);
    EXPECT_EQ(grid()->scrollOffset(), 0);
    // The key is made from the profile and the group, so groups of the same name in two profiles
    // keep separate positions.
    const QString key = ProxiesTabView::pageStorageKey(
        rootContainer().read(currentProfileIdProvider), QStringLiteral("Big"));
    EXPECT_EQ(ScrollPositionStore::instance().read(key), kept);
    // A page of that group built again starts where it was left.
    Group big;
    for (const Group& g : getCurrentGroups()) {
        if (g.name == QStringLiteral("Big"))
            big = g;
    }
    // Built with the same key, the view finds the stored position although it is a new object.
    ProxyGroupView rebuilt(key);
    // Same size, columns and card type as the shown page, so the content is as long as before and
    // the stored offset can be reached.
    rebuilt.resize(grid()->parentWidget()->size());
    rebuilt.show();
    rebuilt.setGroup(big, grid()->columns(), grid()->cardType());
    EXPECT_EQ(rebuilt.grid()->scrollOffset(), kept);
}

TEST_F(ProxyGrid, ATextScaleChangeGivesNewCardHeights) {
    openPage();
    const double before = grid()->itemHeight();
    EXPECT_EQ(before, getItemHeight(ProxyCardType::expand));
    rootContainer().read(themeSettingProvider.notifier())->update([](ThemeProps p) {
        // Turns the custom scale on and sets it to 1.4; the cards are sized from line heights, so
        // they must grow with the text.
        p.textScale = TextScale{true, 1.4};
        return p;
    });
    ASSERT_TRUE(settle([&] { return grid()->itemHeight() > before; }));
    EXPECT_EQ(grid()->itemHeight(), getItemHeight(ProxyCardType::expand));
    // Cell 4 has to lie in the second row, which holds with three or four columns. The distance
    // between the two tops is then one card height plus one gap.
    EXPECT_NEAR(grid()->cellRect(4).top() - grid()->cellRect(0).top(),
                grid()->itemHeight() + ProxyGridView::kSpacing, 0.01);
    shot(QStringLiteral("proxies_text_scale_1_4"));
}

TEST_F(DelayTests, ThePageGoingAwayMidBatchEndsNothingEarly) {
    nlohmann::ordered_json script;
    // Both answers come after 300 ms, so they are still open when the page is deleted.
    script["delays"] = {{"node-3", {{"value", 90}, {"afterMs", 300}}},
                        {"node-4", {{"value", 80}, {"afterMs", 300}}}};
    openPage(script);
    updateCurrentGroupName(QStringLiteral("Auto"));
    drawFrames(5);
    auto* own = new ProxiesView;
    // A second page beside the one in the window, so it can be deleted in the middle of the batch
    // without touching the window.
    own->resize(600, 500);
    own->show();
    drawFrames(5);
    const qint64 sortBefore = sortNum();
    // Called directly and without running events: the busy state must be set before the call
    // returns.
    own->delayTestButton()->healthcheck();
    EXPECT_TRUE(own->delayTestButton()->isBusy());
    delete own;
    // The counter moves although the button that started the batch is gone, so the batch may not
    // depend on the page's lifetime.
    ASSERT_TRUE(settle([&] { return sortNum() == sortBefore + 1; }));
    drawFrames(5);
    const QString url = QStringLiteral("http://127.0.0.1:9/auto");
    // An absent value counts as 0 here, so untested, still running and failed all fall short; just
    // a measured time passes.
    EXPECT_GT(delays().value(url).value(QStringLiteral("node-3")).value_or(0), 0);
}

TEST_F(ProxiesPageTest, HostileNamesShowAsPlainText) {
    QByteArray yaml = "mixed-port: 7890\nproxies:\n";
    const QByteArray longName(1000, 'x');
    // The doubled backslashes put the escapes into the YAML text itself, where the double-quoted
    // strings turn them into a real newline and the mark U+200F.
    for (const QByteArray& name : {QByteArray("<b>bold</b>"), QByteArray("line\\nbreak"),
                                   QByteArray("\\u200Fmark"), longName}) {
        yaml += "  - {name: \"" + name +
                "\", type: ss, server: 127.0.0.1, port: 1, cipher: aes-128-gcm, password: a}\n";
    }
    yaml +=
        "proxy-groups:\n  - {name: G, type: select, proxies: [\"<b>bold</b>\", "
        "\"line\\nbreak\", \"\\u200Fmark\", \"" +
        longName + "\"]}\nrules:\n  - MATCH,G\n";
    // Does the steps of openPage by hand, because that helper imports the big profile.
    ASSERT_TRUE(mountAt(QSize(1000, 700)));
    ASSERT_TRUE(importProfile(yaml, QStringLiteral("hostile.yaml")));
    ASSERT_TRUE(goTo(PageLabel::proxies));
    ASSERT_TRUE(settle([&] { return grid() != nullptr; }));
    drawFrames(10);
    ASSERT_EQ(grid()->members().size(), 4);
    EXPECT_EQ(grid()->members()[0].name, QStringLiteral("<b>bold</b>"));
    // The stored name keeps its newline; it is replaced by a space only for display.
    EXPECT_EQ(grid()->members()[1].name, QStringLiteral("line\nbreak"));
    shot(QStringLiteral("proxies_hostile_names"));
}

TEST_F(ProxiesPageTest, NarrowWindowDarkThemeAndCardTypes) {
    openPage();
    const qint64 wide = grid()->columns();
    resize(QSize(500, 700));
    // The navigation bar stands in for the side rail once the window is narrow, so finding it
    // shows that the layout has changed.
    ASSERT_TRUE(find<HomeNavigationBar>());
    drawFrames(20);
    EXPECT_EQ(grid()->columns(), rootContainer().read(proxiesColumnsProvider));
    EXPECT_LT(grid()->columns(), wide);
    // All 500 pixels are counted, since no rail takes part of the width at this size.
    EXPECT_EQ(grid()->columns(), proxiesColumnsFor(500, ProxiesLayout::standard));
    EXPECT_EQ(tabs()->moreButton()->iconName(), QStringLiteral("expand_more"));
    shot(QStringLiteral("proxies_500_bottom_bar"));
    // Back to the wide window, so the theme and card pictures below are taken at the usual size.
    resize(QSize(1000, 700));
    const auto setTheme = [&](ThemeMode mode) {
        rootContainer().read(themeSettingProvider.notifier())->update([mode](ThemeProps p) {
            p.themeMode = mode;
            return p;
        });
        drawFrames(20);
    };
    setTheme(ThemeMode::light);
    shot(QStringLiteral("proxies_light_expand"));
    setTheme(ThemeMode::dark);
    for (const ProxyCardType type :
         {ProxyCardType::expand, ProxyCardType::shrink, ProxyCardType::min}) {
        rootContainer()
            .read(proxiesStyleSettingProvider.notifier())
            ->update([type](ProxiesStyleProps p) {
                p.cardType = type;
                return p;
            });
        drawFrames(20);
        EXPECT_EQ(grid()->cardType(), type);
        // Each card type has its own height, so the grid must lay out its cells anew and not just
        // repaint them.
        EXPECT_EQ(grid()->itemHeight(), getItemHeight(type));
        shot(QStringLiteral("proxies_dark_") + enumName(type));
    }
}

}  // namespace
}  // namespace ostrune::test
