// The proxies page through the X server: a node chosen in a select group reaches the core and is
// still the choice after the application is ended and started again; a delay test on the group
// shows each answer in its colour and a node the core never answers as "Timeout".
#include <gtest/gtest.h>

#include "path_fixture.h"
#include "providers/proxy_selection.h"
#include "providers/runtime.h"
#include "views/proxies/delay_test_button.h"
#include "views/proxies/proxies_tab_view.h"
#include "views/proxies/proxies_view.h"
#include "views/proxies/proxy_card.h"
#include "views/proxies/proxy_grid_view.h"
#include "views/proxies/proxy_group_view.h"
#include "widgets/common/common_floating_action_button.h"
#include "widgets/material/floating_action_button.h"

namespace ostrune::test {
namespace {

using namespace std::chrono_literals;

// Drives the proxies page with clicks and follows each result from the card's look to the core's
// own report or to the pixels on the screen. The helpers look the grid up anew on each call, so
// they hold no pointer that a restart would leave behind. Both tests mount the application, import
// the profile and then open the page, and only after that may the helpers that read the grid be
// used.
class ProxiesPath : public PathFixture {
public:
    void TearDown() override {
        // A reload of the groups on its way when the core goes would never end.
        if (application()) {
            // Moving the test clock makes a delayed reload fall due, and the wait after it lets
            // that reload finish. The condition is never true, so it cannot end the wait early.
            clock.advance(700ms);
            settle([] { return false; }, 400);
        }
        // The base class comes last, because the reload needs the core for as long as it runs.
        PathFixture::TearDown();
    }

    // Null while the page, its tab view or the current group is missing, which lets openProxies
    // poll it early. The other helpers dereference it unchecked and rely on openProxies having
    // succeeded.
    ProxyGridView* grid() const {
        auto* page = find<ProxiesView>(QStringLiteral("proxies"));
        ProxiesTabView* tabs = page ? page->tabView() : nullptr;
        ProxyGroupView* current = tabs ? tabs->currentPage() : nullptr;
        return current ? current->grid() : nullptr;
    }
    bool openProxies() {
        if (!railTo(PageLabel::proxies))
            return false;
        // A grid without members does not count as open, since no name could be found in it yet.
        return waitFor("see the cards", [&] { return grid() && !grid()->members().isEmpty(); });
    }
    // Gives the position in the group now on top, the first one if a name occurs twice, and -1 if
    // it is absent.
    qsizetype indexOf(const QString& name) const {
        const QList<Proxy>& members = grid()->members();
        for (qsizetype i = 0; i < members.size(); ++i) {
            if (members[i].name == name)
                return i;
        }
        return -1;
    }
    void clickCard(const QString& name) {
        ProxyGridView* g = grid();
        const qsizetype index = indexOf(name);
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_GE(index, 0) << name.toStdString();
        // The cell's rectangle is in viewport coordinates, so the viewport takes the click, 30 to
        // the right and 12 down from the card's corner.
        click(g->viewport(), g->cellRect(index).topLeft().toPoint() + QPoint(30, 12));
    }
    std::optional<QString> coreChoice(const QString& group) const {
        for (const Group& g : rootContainer().read(groupsProvider)) {
            if (g.name == group)
                return g.now;
        }
        // No such group gives nullopt, which compares unequal to any name, so a caller's wait
        // simply goes on.
        return std::nullopt;
    }
    // Pixels near the colour inside the card's delay indicator, on the screen.
    int pixelsOf(const QImage& screen, const QString& name, QColor colour) {
        ProxyGridView* g = grid();
        const qsizetype index = indexOf(name);
        if (index < 0)
            return 0;
        const QRectF local = g->indicatorRect(index);
        const double ratio = screen.devicePixelRatio();
        // Goes from viewport to window coordinates and then to image pixels. With a ratio of 2, a
        // 30 by 16 indicator at (100, 40) in the window becomes 60 by 32 at (200, 80).
        const QRect area(g->viewport()->mapTo(window, local.topLeft().toPoint()) * ratio,
                         local.size().toSize() * ratio);
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor pixel = screen.pixelColor(x, y);
                // Each channel may be off by up to 23, which takes in slightly blended text edges:
                // a red of 200 accepts 177 to 223.
                if (std::abs(pixel.red() - colour.red()) < 24 &&
                    std::abs(pixel.green() - colour.green()) < 24 &&
                    std::abs(pixel.blue() - colour.blue()) < 24)
                    ++count;
            }
        }
        return count;
    }
};

TEST_F(ProxiesPath, AChosenNodeReachesTheCoreAndIsStillChosenAfterARestart) {
    Steps steps(QStringLiteral("proxies_choice"));
    ASSERT_TRUE(mountAt(kWide));
    ASSERT_TRUE(importProfile(kPathProfile));
    ASSERT_TRUE(openProxies());
    EXPECT_EQ(grid()->groupName(), QStringLiteral("Proxy"));
    shot(steps, QStringLiteral("first_node"));

    clickCard(QStringLiteral("Osaka 02"));
    ASSERT_TRUE(waitFor(
        "the card shows the choice",
        [&] { return grid()->lookOf(indexOf(QStringLiteral("Osaka 02"))).selected; }, 2000));
    // The is_object check comes first because value() throws on JSON that is not an object, as
    // before any such request.
    ASSERT_TRUE(waitFor("the core hears the choice", [&] {
        const auto params = lastParams("changeProxy");
        return params.is_object() && params.value("group-name", "") == "Proxy" &&
               params.value("proxy-name", "") == "Osaka 02";
    }));
    EXPECT_TRUE(waitFor("the core reports the choice",
                        [&] { return coreChoice(QStringLiteral("Proxy")) == "Osaka 02"; }));
    shot(steps, QStringLiteral("chosen"));

    ASSERT_TRUE(restart());
    ASSERT_TRUE(waitFor("the groups come back",
                        [&] { return !rootContainer().read(groupsProvider).isEmpty(); }));
    ASSERT_TRUE(openProxies());
    EXPECT_TRUE(waitFor("the card still shows the choice", [&] {
        return grid()->lookOf(indexOf(QStringLiteral("Osaka 02"))).selected;
    }));
    // Rules out a grid that marks the chosen node and another one together.
    EXPECT_FALSE(grid()->lookOf(indexOf(QStringLiteral("Tokyo 01"))).selected);
    EXPECT_TRUE(waitFor("the core has the choice again",
                        [&] { return coreChoice(QStringLiteral("Proxy")) == "Osaka 02"; }));
    shot(steps, QStringLiteral("after_restart"));
}

TEST_F(ProxiesPath, ADelayTestShowsItsColoursAndTimeoutForANodeNeverAnswered) {
    Steps steps(QStringLiteral("delay_test"));
    nlohmann::ordered_json script;
    // Lost 03 would answer only after 600000 ms, ten minutes, so its 90 must not turn up during
    // the test.
    script["delays"] = {{"Tokyo 01", {{"value", 120}, {"afterMs", 200}}},
                        {"Osaka 02", {{"value", 700}, {"afterMs", 300}}},
                        {"Lost 03", {{"value", 90}, {"afterMs", 600000}}}};
    coreFiles.setScript(script);
    ASSERT_TRUE(mountAt(kWide));
    ASSERT_TRUE(importProfile(kPathProfile));
    ASSERT_TRUE(openProxies());
    auto* page = find<ProxiesView>(QStringLiteral("proxies"));
    ASSERT_NE(page, nullptr);
    FloatingActionButton* fab = page->delayTestButton()->button()->button();
    click(fab);
    ASSERT_TRUE(waitFor("the tests start", [&] { return journalCount("asyncTestDelay") >= 3; }));
    EXPECT_TRUE(waitFor("the first answers show", [&] {
        return grid()->lookOf(indexOf(QStringLiteral("Tokyo 01"))).delay == 120 &&
               grid()->lookOf(indexOf(QStringLiteral("Osaka 02"))).delay == 700;
    }));
    // A delay of 0 stands for a test still running and -1 for one that timed out; answers are
    // positive.
    EXPECT_EQ(grid()->lookOf(indexOf(QStringLiteral("Lost 03"))).delay, 0) << "still waiting";
    shot(steps, QStringLiteral("answers_and_one_waiting"));

    ASSERT_TRUE(waitFor("the silent node times out", [&] {
        return grid()->lookOf(indexOf(QStringLiteral("Lost 03"))).delay == -1;
    }));
    // lookOf can change before the screen does, so frames are drawn before the grab that all three
    // colour checks share.
    drawFrames(30);
    const QImage screen = grabFromScreen(window);
    steps.shot(QStringLiteral("timeout"), screen);
    struct Case {
        const char* node;
        qint64 value;
    };
    for (const Case c : {Case{"Tokyo 01", 120}, Case{"Osaka 02", 700}, Case{"Lost 03", -1}}) {
        SCOPED_TRACE(c.node);
        EXPECT_GT(pixelsOf(screen, QString::fromLatin1(c.node), delayColor(c.value)), 8)
            << "the value shows in its colour";
    }
}

}  // namespace
}  // namespace ostrune::test
