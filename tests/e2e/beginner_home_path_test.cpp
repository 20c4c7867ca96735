// The start page's one click, through the X server: the daily mode's button asks for a node,
// the node picked in the picker reaches the core, and the proxy starts with the core running,
// while this machine's system proxy says it cannot be set.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>

#include "custom/ui/look/look_line.h"
#include "custom/ui/look/primary_action.h"
#include "custom/ui/look/target_candidate_tile.h"
#include "custom/ui/sheets/candidate_list_view.h"
#include "custom/ui/sheets/target_picker.h"
#include "pages/beginner_home/beginner_home_view.h"
#include "pages/beginner_home/mode_card.h"
#include "path_fixture.h"
#include "providers/derived.h"
#include "providers/runtime.h"
#include "widgets/material/material_button.h"

namespace ostrune::test {
namespace {

class BeginnerHomePath : public PathFixture {
public:
    BeginnerHomeView* home() const { return find<BeginnerHomeView>(); }

    // Turns the wheel over the page until the widget lies whole in its view.
    bool scrollTo(QWidget* widget) {
        // Without the start page or without a widget there is nothing to scroll, and the answer is
        // false rather than a crash.
        QScrollArea* area = home() ? home()->scrollArea() : nullptr;
        if (!area || !widget)
            return false;
        // The widget's corner is mapped into the viewport's coordinates, and its whole rectangle
        // must fit. A widget taller than the viewport therefore never counts as in view.
        const auto inView = [&] {
            const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
            return area->viewport()->rect().contains(shown);
        };
        // Button 5 is the wheel turning down in X, so a widget above the visible part is not
        // reached. The limit of 40 turns ends the loop when the page cannot scroll far enough, and
        // the frames after each turn let the page move before the next check.
        for (int turn = 0; turn < 40 && !inView(); ++turn) {
            const QPoint over = area->viewport()->mapToGlobal(area->viewport()->rect().center());
            input.click(over, 5);
            drawFrames(4);
        }
        // More frames are drawn and the position is checked again, so that scrolling still under
        // way counts in the answer.
        drawFrames(20);
        return inView();
    }
    // The index counts header rows as well, since it is used directly on rows() and on the model:
    // with one header in front, the first candidate is row 1. Headers themselves never match, and
    // -1 means that no candidate has the title.
    static int rowOf(const CandidateListView* list, const QString& title) {
        for (int i = 0; i < list->rows().size(); ++i) {
            if (!list->rows()[i].header && list->rows()[i].tile.title == title)
                return i;
        }
        return -1;
    }
    bool consoleHas(const QString& text) const {
        for (const QString& line : console) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
};

TEST_F(BeginnerHomePath, TheDailyModesOneClickStartsTheProxyAndThePickedNodeReachesTheCore) {
    Steps steps(QStringLiteral("beginner_home"));
    machineSystemProxy = true;
    ASSERT_TRUE(mountAt(kWide));
    ASSERT_TRUE(importProfile(kPathProfile));
    ASSERT_TRUE(railTo(PageLabel::home));
    ASSERT_TRUE(waitFor("see the start page", [&] { return home() != nullptr; }));
    BeginnerModeCard* daily = nullptr;
    ASSERT_TRUE(waitFor("see the daily card", [&] {
        return (daily = home()->findChild<BeginnerModeCard*>(QStringLiteral("dailyModeCard")));
    }));
    ASSERT_TRUE(scrollTo(daily)) << "the wheel brings the daily card into view";
    shot(steps, QStringLiteral("daily_card"));
    EXPECT_FALSE(rootContainer().read(isStartProvider));

    // The journal keeps earlier calls, so the count before the click is noted and only a rise
    // above it shows this start.
    const int listens = journalCount("startListener");
    click(daily->primaryAction());
    // No node yet: the one click asks for one first.
    TargetPicker* picker = nullptr;
    // An open picker is not enough. The node has to be listed as well, because the row found below
    // is used as an index without another check for -1.
    ASSERT_TRUE(waitFor("the picker opens with the profile's nodes", [&] {
        picker = find<TargetPicker>();
        return picker && picker->manualList()->isVisible() &&
               rowOf(picker->manualList(), QStringLiteral("Osaka 02")) >= 0;
    }));
    shot(steps, QStringLiteral("picker"));
    CandidateListView* list = picker->manualList();
    const int row = rowOf(list, QStringLiteral("Osaka 02"));
    // The row must be in view before its rectangle is taken, because the click lands at a place in
    // the viewport.
    list->scrollTo(list->model()->index(row, 0));
    drawFrames(10);
    // The row is painted and has no child widget to click. Its layout is computed for the row's
    // rectangle, and the centre of the trailing part is the point to press.
    const TileLayout layout =
        list->painterFor(list->rows()[row]).layout(QRectF(list->rowRect(row)));
    click(list->viewport(), layout.trailing.center().toPoint());
    ASSERT_TRUE(waitFor("the row shows it is chosen", [&] {
        // The row is searched for again by title, so the check holds even if the choice reorders
        // the list.
        const int at = rowOf(list, QStringLiteral("Osaka 02"));
        return at >= 0 && list->rows()[at].tile.selected;
    }));
    shot(steps, QStringLiteral("node_chosen"));
    EXPECT_FALSE(rootContainer().read(isStartProvider)) << "nothing starts before 完成";
    click(picker->doneButton());
    ASSERT_TRUE(waitFor("the picker closes", [&] { return find<TargetPicker>() == nullptr; }));

    // This wait has a limit of its own because it spans the whole start, from the closed picker to
    // the button's new label.
    ASSERT_TRUE(waitFor(
        "the daily mode is in use",
        [&] { return daily->primaryAction()->label() == QStringLiteral("正在使用日常代理"); },
        30000));
    EXPECT_TRUE(rootContainer().read(isStartProvider));
    EXPECT_GT(journalCount("startListener"), listens) << "the proxy's listeners start";
    // The choice goes with the configuration the start applies, or as a change of its own.
    EXPECT_TRUE(waitFor("the core hears the chosen node", [&] {
        // Either request may not have been sent yet, and value() throws on JSON that is not an
        // object, so is_object() is asked first. In the same way contains() comes before
        // operator[], which needs an existing key on a const object.
        const auto setup = lastParams("setupConfig");
        const auto change = lastParams("changeProxy");
        return (setup.is_object() && setup.contains("selected-map") &&
                setup["selected-map"].value("Proxy", "") == "Osaka 02") ||
               (change.is_object() && change.value("group-name", "") == "Proxy" &&
                change.value("proxy-name", "") == "Osaka 02");
    }));
    EXPECT_TRUE(waitFor("the core reports the choice", [&] {
        // The journal shows only what was asked of the core; this reads the groups the program
        // holds afterwards. While no group is named Proxy the answer is false and the wait goes
        // on.
        for (const Group& group : rootContainer().read(groupsProvider)) {
            if (group.name == QStringLiteral("Proxy"))
                return group.now == QStringLiteral("Osaka 02");
        }
        return false;
    }));
    EXPECT_TRUE(waitFor("this machine's system proxy says it cannot be set", [&] {
        return consoleHas(QStringLiteral("The system proxy cannot be set on this platform"));
    }));
    EXPECT_EQ(rootContainer().read(coreStatusProvider), CoreStatus::connected) << "the core runs";
    EXPECT_EQ(daily->targetLine()->text(), QStringLiteral("Proxy · Osaka 02"));
    shot(steps, QStringLiteral("in_use"));
}

}  // namespace
}  // namespace ostrune::test
