// The lane section offscreen on virtual time: switching lanes from the tiles (the direct lane's
// question, the no-node warning, taps while busy), the water level over time, the lines under
// the tiles, the node line's delay and its change through the lane node sheet, and the painter
// probed on images.
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QPainter>
#include <QTest>

#include "beginner_lane_fixture.h"
#include "custom/beginner/beginner_display.h"
#include "custom/ui/look/beginner_colors.h"
#include "custom/ui/look/glyph.h"
#include "custom/ui/look/look_line.h"
#include "custom/ui/sheets/lane_node_sheet.h"
#include "pages/beginner_home/lane_fill_painter.h"
#include "theme/motion/curves.h"
#include "widgets/material/material_button.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/motion/snapshot_transform_host.h"

namespace ostrune::test {
namespace {

using BeginnerLaneTileTest = BeginnerLaneFixture;
using BeginnerLaneSectionTest = BeginnerLaneFixture;

// A left press and release at the widget's centre, sent straight to it in its own coordinates. The
// click returns before queued work has run, so a test follows it with flush() or settle() before
// it reads results.
void tap(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The rows share one mounted tile and run in order. The refusal and the dismissal leave the lane
// on, which the next row needs to be asked again, so the confirming row has to come last.
TEST_F(BeginnerLaneTileTest, DirectLaneAsksBeforeClosingAndOnlyAConfirmationCloses) {
    mount();
    storeLane(LaneScene::direct, true);
    struct Row {
        const char* what;
        // No value stands for a dialog closed without a choice, which must count like false: the
        // lane stays on.
        std::optional<bool> answer;
        bool closes;
    };
    // Counts over the whole loop, and the increment sits inside the assertion: after the taps the
    // message list must hold 1, 2 and then 3 entries, so a tap that asked twice would fail as
    // well.
    int asked = 0;
    for (const Row& row : {Row{"保持开启", false, false}, Row{"dismissed", std::nullopt, false},
                           Row{"仍然关闭", true, true}}) {
        SCOPED_TRACE(row.what);
        tap(tile(LaneScene::direct));
        flush();
        ASSERT_EQ(ui.messages.size(), ++asked);
        const MessageRequest& asking = ui.messages.last();
        EXPECT_EQ(asking.title, "确定关闭国内直连？");
        EXPECT_EQ(plainTextOf(asking.message),
                  "关掉后国内网站、网银可能要绕代理，变慢或打不开。确定吗？");
        EXPECT_EQ(asking.confirmText, "仍然关闭");
        EXPECT_EQ(asking.cancelText, "保持开启");
        EXPECT_TRUE(actions->calls.isEmpty()) << "nothing runs before the answer";
        // The question is still open at this point. The answer resumes the waiting switch, and
        // settle() then lets it run to its end, busy flag included.
        ui.answerMessage(row.answer);
        settle();
        EXPECT_EQ(actions->calls, row.closes ? QStringList{"disable Direct"} : QStringList{});
        EXPECT_EQ(tile(LaneScene::direct)->inputs().on, !row.closes);
        EXPECT_FALSE(tile(LaneScene::direct)->busy());
    }
    // Switching the direct lane on asks nothing.
    actions->calls.clear();
    // The lane is off after the confirmed row and the call list has just been emptied, so the list
    // must end with this one switch alone.
    tap(tile(LaneScene::direct));
    settle();
    // The counter still stands at 3 from the loop, so an equal size shows that no fourth question
    // was put.
    EXPECT_EQ(ui.messages.size(), asked);
    EXPECT_EQ(actions->calls, QStringList{"enable Direct"});
    EXPECT_TRUE(tile(LaneScene::direct)->inputs().on);
}

TEST_F(BeginnerLaneTileTest, NoCandidateShowsTheTwoLineWarningUntilTheNextToggle) {
    mount();
    // The resting text is taken from the tile's own function, so the test holds when that wording
    // changes.
    const QString resting = LaneTile::_restingDesc(LaneScene::ai);
    EXPECT_EQ(status(LaneScene::ai), resting);
    actions->noCandidate = true;
    tap(tile(LaneScene::ai));
    settle();
    // A copy of the row, not a view of it: further down the live status is compared with the text
    // as it was at this moment.
    const beginner::LaneStatusRow warned = tile(LaneScene::ai)->body()->status()->row();
    EXPECT_EQ(warned.text, "⚠ 暂无可用节点\n先去日常代理测速");
    EXPECT_EQ(warned.lines, 2);
    EXPECT_FALSE(tile(LaneScene::ai)->inputs().on) << "nothing stored";
    // The warning is the tile's own: the streaming tile rests, and the direct lane never warns.
    EXPECT_EQ(status(LaneScene::streaming), LaneTile::_restingDesc(LaneScene::streaming));
    // The fake still refuses candidates during this tap, so the direct lane takes the same
    // condition that made the AI tile warn and must come out of it without the flag.
    tap(tile(LaneScene::direct));
    settle();
    EXPECT_FALSE(tile(LaneScene::direct)->noNode());

    // It stays through frames and through the lane coming on elsewhere...
    settle(40);
    // This stores the lane past the tile, with a target that would normally give a status of its
    // own. The warning has to outrank it, because just a toggle of this tile may end it.
    storeLane(LaneScene::ai, true, laneTarget("美国", "US-A1", "US"));
    settle();
    EXPECT_EQ(status(LaneScene::ai), warned.text);
    // ...and the next toggle of the tile clears it.
    actions->noCandidate = false;
    // The lane came on through the store a moment ago, so this tap switches it off. That is why
    // the call is a disable and why the resting text returns instead of an exit line.
    tap(tile(LaneScene::ai));
    settle();
    EXPECT_EQ(actions->calls.last(), "disable AI");
    EXPECT_EQ(status(LaneScene::ai), resting);
    EXPECT_EQ(tile(LaneScene::ai)->body()->status()->row().lines, 1);
}

TEST_F(BeginnerLaneTileTest, BusyTileIgnoresTapsAndShowsItsSwitch) {
    mount();
    // The fake keeps each switch waiting until release(), so the busy state lasts as long as the
    // test needs it and does not depend on frames.
    actions->hold = true;
    LaneTile* ai = tile(LaneScene::ai);
    tap(ai);
    flush();
    ASSERT_TRUE(ai->busy());
    EXPECT_EQ(status(LaneScene::ai), "开启中…");
    // More taps, and a press that would scale the tile, do nothing while busy.
    tap(ai);
    // A press without its release, because the scaling starts on the press. Ten frames would be
    // enough to see the scale leave 1.0 if the busy tile took it.
    QTest::mousePress(ai, Qt::LeftButton, {}, ai->rect().center());
    settle(10);
    EXPECT_FALSE(ai->pressed());
    EXPECT_EQ(ai->host()->snapshotTransform().scale, 1.0);
    QTest::mouseRelease(ai, Qt::LeftButton, {}, ai->rect().center());
    // Two readings of the same rule: one recorded call shows that the extra taps started nothing,
    // and one held call shows that nothing is queued behind the first.
    EXPECT_EQ(actions->calls, QStringList{"enable AI"});
    EXPECT_EQ(actions->held(), 1);
    // The other tiles are independent of it.
    tap(tile(LaneScene::streaming));
    flush();
    EXPECT_TRUE(tile(LaneScene::streaming)->busy());
    EXPECT_EQ(actions->calls, (QStringList{"enable AI", "enable Streaming"}));

    // Lets both waiting switches finish, the AI one and the streaming one.
    actions->release();
    settle();
    EXPECT_FALSE(ai->busy());
    EXPECT_TRUE(ai->inputs().on);
    // Free again: the next tap switches the lane off (busy shows the same text either way).
    tap(ai);
    flush();
    EXPECT_EQ(status(LaneScene::ai), "开启中…");
    // The second switch was held like the first one, so it needs its own release before the lane
    // can read as off.
    actions->release();
    settle();
    EXPECT_EQ(actions->calls.last(), "disable AI");
    EXPECT_FALSE(ai->inputs().on);
}

TEST_F(BeginnerLaneTileTest, FailedSwitchClearsBusyAndKeepsTheOtherFlags) {
    mount();
    // A no-node warning first, then a switch that fails: busy goes, the warning stays.
    actions->noCandidate = true;
    tap(tile(LaneScene::ai));
    settle();
    ASSERT_TRUE(tile(LaneScene::ai)->noNode());
    // The no-candidate answer is still set as well, so the warning afterwards cannot tell the two
    // apart by itself. The check that the flag is kept rests on the tap not clearing it when the
    // switch fails.
    actions->failure = QStringLiteral("apply failed");
    tap(tile(LaneScene::ai));
    settle();
    // The same call twice: the refused first switch stored nothing, so the lane is still off and
    // the second tap asks for on again.
    EXPECT_EQ(actions->calls, (QStringList{"enable AI", "enable AI"}));
    EXPECT_FALSE(tile(LaneScene::ai)->busy());
    EXPECT_TRUE(tile(LaneScene::ai)->noNode());
    EXPECT_EQ(status(LaneScene::ai), "⚠ 暂无可用节点\n先去日常代理测速");
}

// Two switches are started and the page is destroyed before either ends. One would go on to raise
// the warning on its tile and the other to store its lane, so both ways of finishing meet a tile
// that no longer exists.
TEST_F(BeginnerLaneTileTest, SwitchFinishingAfterThePageIsGoneTouchesNothing) {
    mount();
    actions->hold = true;
    actions->noCandidate = true;
    tap(tile(LaneScene::ai));
    tap(tile(LaneScene::direct));
    flush();
    // Both must be waiting before the window goes, otherwise the test would pass without a switch
    // finishing late.
    ASSERT_EQ(actions->held(), 2);
    // Destroys the tiles with the window while the container stays. The flush then delivers what
    // the destruction queued, so nothing of the page is left when the switches resume.
    window.reset();
    flush();
    actions->release();
    settle();
    EXPECT_EQ(actions->calls, (QStringList{"enable AI", "enable Direct"}));
    // Read from the container, as no tile is left to ask. The direct lane is stored as on, so
    // losing the page does not cancel a switch already under way.
    EXPECT_TRUE(container->read(laneTileInputsProvider(LaneScene::direct)).on);
}

TEST_F(BeginnerLaneTileTest, PressScalesTheTileThroughItsPicture) {
    mount();
    LaneTile* ai = tile(LaneScene::ai);
    QTest::mousePress(ai, Qt::LeftButton, {}, ai->rect().center());
    // Two frames of 16 ms more than the press animation takes, so its last tick has surely come
    // and the scale can be compared with its end value.
    advance(LaneTile::kPressMs + 32);
    EXPECT_TRUE(ai->pressed());
    EXPECT_DOUBLE_EQ(ai->host()->snapshotTransform().scale, LaneTile::kPressedScale);
    EXPECT_TRUE(ai->host()->showsSnapshot());
    // Released outside: a cancelled tap, no switch.
    QTest::mouseRelease(ai, Qt::LeftButton, {}, QPoint(-5, -5));
    // The release point lies outside the tile, so this is no click. The scale still has to run
    // back to 1.0 over the same time, and the call list has to stay empty.
    advance(LaneTile::kPressMs + 32);
    EXPECT_DOUBLE_EQ(ai->host()->snapshotTransform().scale, 1.0);
    EXPECT_TRUE(actions->calls.isEmpty());
}

// The level expected at a linear share of the run: the curve is applied to its own output. The
// tests below use it as a bound for what the tile shows.
double easedTwice(double linear) {
    const CurvePtr& ease = Curves::easeOutCubic();
    return ease->transform(ease->transform(linear));
}

// The lane is stored between makeState() and mount(), so the page finds it on at its first build.
// After that first fill the test drives the controller itself, to measure from a known start.
TEST_F(BeginnerLaneTileTest, FillRisesOverSixHundredMillisecondsThroughASecondEaseOut) {
    // A lane on when the page opens fills once after the first frame.
    makeState();
    actions->store(LaneScene::streaming, [](ProxyLane& lane) { lane.enable = true; });
    mount();
    LaneTile* streaming = tile(LaneScene::streaming);
    AnimationController* ctrl = streaming->fillController();
    EXPECT_EQ(tile(LaneScene::ai)->fill(), 0.0);
    // Started by the frame after the build: measure from there.
    ASSERT_TRUE(ctrl->isAnimating());
    settle(0);
    const double start = streaming->fill();
    // Mounting may already have run some frames. The bound allows three of them, 48 of 600 ms or a
    // linear 0.08, so a fill that began at its end value would fail.
    EXPECT_LT(start, easedTwice(3 * 16 / 600.0) + 1e-9);

    // Restart from empty at a known frame: 0, 300 and 600 ms.
    ctrl->setValue(0);
    // Called directly, the run starts here and not after the frame that follows a build, so the
    // times below count from this line.
    streaming->_syncFill(true);
    EXPECT_EQ(streaming->fill(), 0.0);
    EXPECT_EQ(streaming->body()->surface()->painter().fill, 0.0);
    advance(300);
    // Frames fall every 16 ms: the last one of these 300 ms came at 288 at the earliest.
    const double mid = streaming->fill();
    // 284 is 300 less one 16 ms frame step, a linear 0.473, and 300 gives 0.5. The level must lie
    // between the two eased values; the 1e-9 takes up rounding.
    EXPECT_GE(mid, easedTwice(284 / 600.0) - 1e-9);
    EXPECT_LE(mid, easedTwice(300 / 600.0) + 1e-9);
    // Tells the double easing from a single one: at half time a curve applied once would stay
    // below this line, which has a margin of 0.05.
    EXPECT_GT(mid, Curves::easeOutCubic()->transform(0.5) + 0.05) << "eased only once";
    EXPECT_EQ(streaming->body()->surface()->painter().fill, mid);
    // Together with the 300 above this makes 616 ms, the full 600 and one more frame, so the
    // closing tick has been delivered.
    advance(316);
    EXPECT_EQ(streaming->fill(), 1.0);
    EXPECT_FALSE(ctrl->isAnimating());
    EXPECT_EQ(streaming->body()->surface()->painter().fill, 1.0);

    // Off drains it over the same time.
    storeLane(LaneScene::streaming, false);
    // One frame is 16 of 600 ms. The level may have dropped by less than a tenth, which shows that
    // the water drains and does not jump to empty.
    advance(16);
    EXPECT_GT(streaming->fill(), 0.9);
    advance(640);
    EXPECT_EQ(streaming->fill(), 0.0);
    // Already at its level: nothing runs.
    streaming->_syncFill(false);
    EXPECT_FALSE(ctrl->isAnimating());
}

TEST_F(BeginnerLaneTileTest, EachTileRepaintsAloneAndItsWaterOnlyOnChangedInputs) {
    mount(LaneSetup{.running = true, .routes = {{LaneScene::ai, "AI专线"}}});
    storeLane(LaneScene::ai, true, laneTarget("AI专线", "US-A1", "US"));
    // Fifty frames of 16 ms make 800 ms, longer than the 600 ms fill. The rising water must be at
    // rest before the counters are read, or its own repaints would be counted below.
    settle(50);
    // The counts come in the order AI, streaming, direct. The indexes 0 and 2 and the mid(1)
    // further down rely on that order.
    const auto paints = [&] {
        QList<int> out;
        for (LaneScene scene : {LaneScene::ai, LaneScene::streaming, LaneScene::direct})
            out << tile(scene)->body()->surface()->paints();
        return out;
    };
    // Counts the paints that drew the water. It is kept apart from paints(), since a tile may
    // repaint without drawing its water again.
    const auto fullPaints = [&](LaneScene scene) {
        return tile(scene)->body()->surface()->fullPaints();
    };
    const QList<int> before = paints();
    const int aiWater = fullPaints(LaneScene::ai);
    const int streamingWater = fullPaints(LaneScene::streaming);
    ASSERT_GT(aiWater, 0) << "the water was never painted";
    // A latency changes the status line of that tile, not its water, nor any other tile.
    setDelay("US-A1", settingUrl(), 90);
    settle();
    EXPECT_TRUE(status(LaneScene::ai).contains("90ms")) << status(LaneScene::ai).toStdString();
    EXPECT_EQ(fullPaints(LaneScene::ai), aiWater);
    // Leaves out the first entry, the AI tile, whose own count may rise with its new text. The
    // other two must not have moved.
    EXPECT_EQ(paints().mid(1), before.mid(1));
    // Hover repaints that tile's water only.
    const QList<int> beforeHover = paints();
    // There is no real pointer offscreen, so the enter event is built by hand and sent to the
    // tile. Its position plays no part in the checks.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(tile(LaneScene::streaming), &enter);
    settle();
    EXPECT_TRUE(tile(LaneScene::streaming)->hover());
    const QList<int> after = paints();
    EXPECT_EQ(after[0], beforeHover[0]);
    // The older count still serves as the base here, because the check after the latency change
    // showed that the streaming tile had not repainted.
    EXPECT_GT(fullPaints(LaneScene::streaming), streamingWater);
    EXPECT_EQ(after[2], beforeHover[2]);
    EXPECT_EQ(tile(LaneScene::streaming)->body()->glyph()->painter().phase, 0.6);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(tile(LaneScene::streaming), &leave);
    EXPECT_FALSE(tile(LaneScene::streaming)->hover());
}

// The stored lane is the same in every row: on, with the same target and the same 80 ms result. So
// the running flag and the routes alone decide the text, and a stored choice that is not in force
// must not read as an exit.
TEST_F(BeginnerLaneTileTest, StatusFollowsTheExitInForce) {
    struct Row {
        const char* what;
        bool running;
        QMap<LaneScene, QString> routes;
        QString text;
    };
    for (const Row& row : {
             Row{"the lane's group resolved to its node",
                 true,
                 {{LaneScene::ai, "AI专线"}},
                 "出口:🇺🇸 US · 80ms"},
             Row{"a route naming no reported group", true, {{LaneScene::ai, "gone"}}, "未生效"},
             Row{"no route", true, {}, "未生效"},
             Row{"degraded to DIRECT", true, {{LaneScene::ai, "DIRECT"}}, "已降级直连"},
             Row{"proxy off", false, {{LaneScene::ai, "AI专线"}}, "未生效"},
         }) {
        SCOPED_TRACE(row.what);
        container.reset();
        makeState(LaneSetup{.running = row.running, .routes = row.routes});
        actions->store(LaneScene::ai, [](ProxyLane& lane) {
            lane.enable = true;
            lane.target = laneTarget("AI专线", "US-A1");
        });
        // Stored before mount(), so the page has the delay at its first build and the 80ms in the
        // text needs no later update.
        setDelay("US-A1", settingUrl(), 80);
        mount(LaneSetup{.running = row.running, .routes = row.routes});
        EXPECT_EQ(status(LaneScene::ai), row.text);
        // The window goes here and the container at the head of the next round, so no widget
        // outlives the state it reads.
        window.reset();
    }
}

TEST_F(BeginnerLaneSectionTest, LinesUnderTheTilesFollowTheLanesAndTheRunState) {
    struct Row {
        const char* what;
        QList<LaneScene> on;
        bool running;
        // Object names of the lines expected, in the order they are shown.
        QStringList lines;
    };
    for (const Row& row : {
             Row{"nothing on", {}, false, {}},
             Row{"a lane on, proxy off", {LaneScene::ai}, false, {"laneWarning"}},
             Row{"only direct on, proxy off", {LaneScene::direct}, false, {"laneWarning"}},
             Row{"a lane on, proxy on", {LaneScene::ai}, true, {"laneNodeLine_AI"}},
             Row{"all on, proxy on",
                 {LaneScene::direct, LaneScene::streaming, LaneScene::ai},
                 true,
                 {"laneNodeLine_AI", "laneNodeLine_Streaming"}},
             Row{"only direct on, proxy on", {LaneScene::direct}, true, {}},
         }) {
        SCOPED_TRACE(row.what);
        container.reset();
        makeState(LaneSetup{.running = row.running});
        for (LaneScene scene : row.on)
            actions->store(scene, [](ProxyLane& lane) { lane.enable = true; });
        mount(LaneSetup{.running = row.running});
        QStringList shown;
        for (QWidget* line : section->shownLines())
            shown << line->objectName();
        // Compares order as well as content. In the row with all lanes on they are stored as
        // direct, streaming, AI, yet the AI line comes first, so the order belongs to the section
        // and not to the order of switching.
        EXPECT_EQ(shown, row.lines);
        if (row.lines == QStringList{"laneWarning"}) {
            EXPECT_EQ(section->warning()->text(),
                      "⚠️ 需先开启「日常代理」或「深度代理」，分流才生效");
            EXPECT_TRUE(section->warning()->isVisible());
        }
        window.reset();
    }
    // Switching the proxy on turns the warning into the node line, and off again.
    container.reset();
    makeState();
    actions->store(LaneScene::ai, [](ProxyLane& lane) { lane.enable = true; });
    // The rows above build a new page for each state. From here one mounted page has to change its
    // lines while it is shown.
    mount();
    EXPECT_EQ(section->shownLines(), QList<QWidget*>{section->warning()});
    setRunning(true);
    EXPECT_EQ(section->shownLines(), QList<QWidget*>{section->nodeLine(LaneScene::ai)});
    setRunning(false);
    EXPECT_EQ(section->shownLines(), QList<QWidget*>{section->warning()});
}

TEST_F(BeginnerLaneSectionTest, TilesShareTheRowEqually) {
    mount(LaneSetup{.size = {600, 320}});
    const int width = tile(LaneScene::ai)->width();
    EXPECT_GT(width, 100);
    for (LaneScene scene : {LaneScene::streaming, LaneScene::direct}) {
        // A row width that three tiles cannot share evenly leaves a remainder in whole pixels, so
        // neighbours may differ by one.
        EXPECT_LE(std::abs(tile(scene)->width() - width), 1);
        EXPECT_EQ(tile(scene)->height(), tile(LaneScene::ai)->height());
    }
    // right() of a QRect is the last pixel inside it, hence the extra 1. With a tile at 0 that is
    // 100 wide, right() is 99, and a neighbour at 108 gives 108 - 99 - 1 = 8, the gap.
    EXPECT_EQ(tile(LaneScene::streaming)->x() - tile(LaneScene::ai)->geometry().right() - 1, 8);
    // A two-line warning makes its tile taller, and the others stretch with it.
    actions->noCandidate = true;
    // Measured before the tap, while the status is one line high, so the growth can be seen
    // afterwards.
    const int oneLine = tile(LaneScene::ai)->height();
    tap(tile(LaneScene::ai));
    settle();
    EXPECT_GT(tile(LaneScene::ai)->height(), oneLine);
    EXPECT_EQ(tile(LaneScene::direct)->height(), tile(LaneScene::ai)->height());
}

TEST_F(BeginnerLaneSectionTest, NodeLineReadsTheDelayUnderTheTargetGroupsTestUrl) {
    struct Row {
        const char* what;
        std::optional<BeginnerProxyTarget> target;
        std::optional<qint64> shown;
    };
    for (const Row& row : {
             // Tested by the node sheet under the group's own URL: 200, not the 5 under the
             // setting's URL.
             Row{"group with its own URL", laneTarget("美国", "US-A1"), 200},
             Row{"group without one", laneTarget("节点选择", "US-A1"), 5},
             Row{"untested", laneTarget("节点选择", "HK-A1"), std::nullopt},
         }) {
        SCOPED_TRACE(row.what);
        container.reset();
        makeState(LaneSetup{.running = true});
        actions->store(LaneScene::ai, [&](ProxyLane& lane) {
            lane.enable = true;
            lane.target = row.target;
        });
        // The same node gets two results, one under each URL. A line that looked under the wrong
        // one would show 5 for 200 or the reverse, so the number tells which URL was used.
        setDelay("US-A1", kLaneGroupUrl, 200);
        setDelay("US-A1", settingUrl(), 5);
        mount(LaneSetup{.running = true});
        LaneNodeLine* line = section->nodeLine(LaneScene::ai);
        ASSERT_TRUE(line->isVisible());
        EXPECT_EQ(line->inputs().latency, row.shown);
        EXPECT_EQ(line->text()->text(),
                  row.target->proxyName + " · " + beginner::delayText(row.shown));
        // The colour is checked along with the text, as both have to come from the same delay,
        // also when there is none.
        EXPECT_EQ(line->text()->color(), beginner::delayColor(line, row.shown));
        window.reset();
    }
    // A new result under that URL shows at once.
    setDelay("HK-A1", settingUrl(), 120);
    // The last row's window is gone but its container still lives, so the provider is read
    // directly. Its target is the untested HK-A1, which had no value in that row and must now give
    // 120.
    EXPECT_EQ(container->read(laneNodeLineInputsProvider(LaneScene::ai)).latency, 120);
}

TEST_F(BeginnerLaneSectionTest, NodeLineWithoutATargetSaysSo) {
    makeState(LaneSetup{.running = true});
    // On but without a target: the line still has to appear, with a text and an inactive glyph in
    // place of a node.
    actions->store(LaneScene::ai, [](ProxyLane& lane) { lane.enable = true; });
    mount(LaneSetup{.running = true});
    LaneNodeLine* line = section->nodeLine(LaneScene::ai);
    ASSERT_TRUE(line->isVisible());
    EXPECT_EQ(line->text()->text(), "未选节点");
    EXPECT_FALSE(line->glyph()->painter().active);
}

TEST_F(BeginnerLaneSectionTest, ChangeNodeOpensTheSheetAndStoresTheChosenCandidate) {
    makeState(LaneSetup{.running = true});
    actions->store(LaneScene::streaming, [](ProxyLane& lane) {
        lane.enable = true;
        lane.target = laneTarget("节点选择", "HK-A1", "HK");
    });
    mount(LaneSetup{.running = true, .size = {560, 640}});
    LaneNodeLine* line = section->nodeLine(LaneScene::streaming);
    ASSERT_TRUE(line->isVisible());
    // Clicks the button and gives the sheet 40 frames to open. findChild() also finds a hidden
    // widget, so a sheet that is not visible counts as none.
    const auto openSheet = [&]() -> LaneNodeSheet* {
        tap(line->changeButton());
        settle(40);
        LaneNodeSheet* sheet = window->findChild<LaneNodeSheet*>();
        return sheet && sheet->isVisible() ? sheet : nullptr;
    };
    // Dismissed: nothing stored.
    LaneNodeSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    // Popping the navigator closes the sheet without a choice, which must leave the call list
    // empty.
    root->pop();
    settle(40);
    EXPECT_TRUE(actions->calls.isEmpty());

    sheet = openSheet();
    ASSERT_TRUE(sheet);
    int us = -1;
    for (int i = 0; i < sheet->rows().size(); ++i) {
        // Keeps the first match. A node can be listed under several groups, so the expected call
        // below takes the group name from the row found here.
        if (sheet->rows()[i].candidate.proxyName == "US-A1" && us < 0)
            us = i;
    }
    ASSERT_GE(us, 0);
    // Copied before the click, because choosing closes the sheet and its rows are not to be read
    // after that.
    const SmartProxyCandidate chosen = sheet->rows()[us].candidate;
    // The click goes to the viewport because that is the widget of an item view that receives the
    // mouse, and the row's rectangle is used in its coordinates.
    QTest::mouseClick(sheet->list()->viewport(), Qt::LeftButton, {}, sheet->rowRect(us).center());
    settle(40);
    EXPECT_EQ(actions->calls, QStringList{"node Streaming " + chosen.groupName + "/US-A1 US"});
    EXPECT_EQ(line->inputs().nodeName, "US-A1");
}

// ---- the painter on images ----

QImage paintLaneWater(const LaneFillPainter& painter, QSize size) {
    // A new QImage holds undefined pixels, so it is cleared before painting. Without that the
    // colour checks could read leftovers.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    painter.paint(p, QSizeF(size));
    // Ends the painting before the image is handed out, so that no active painter still holds it.
    p.end();
    return image;
}

// Colours chosen to be told apart by channel: a white background, blue water and a red glow. The
// tests can then find the surface by red and the water by the loss of red.
LaneFillPainter probePainter(double fill) {
    LaneFillPainter painter;
    painter.fill = fill;
    painter.background = QColor(255, 255, 255);
    painter.fillColor = QColor(0, 0, 255);
    painter.glowColor = QColor(255, 0, 0);
    painter.sheenColor = QColor(0, 160, 0);
    painter.borderColor = QColor(128, 128, 128);
    return painter;
}

TEST(BeginnerLanePainterTest, SurfaceLiesAtTheFilledShareOfTheHeight) {
    const QSize size(160, 120);
    const int cx = size.width() / 2;
    for (double t : {0.5, 0.75, 1.0}) {
        SCOPED_TRACE(t);
        const LaneFillPainter painter = probePainter(t);
        const QImage image = paintLaneWater(painter, size);
        // The water takes up to 30 percent of the height. For the 120 rows here, levels of 0.5,
        // 0.75 and 1.0 put the surface at rows 102, 93 and 84.
        const double surface = (1 - 0.3 * t) * size.height();
        EXPECT_DOUBLE_EQ(painter.surfaceY(size.height()), surface);
        // The glow's reddest row in the middle column is the surface.
        int reddest = -1;
        int most = -1;
        // Leaves out the first 4 and the last 6 rows, where the top highlight and the bottom lines
        // would disturb the search.
        for (int y = 4; y < size.height() - 6; ++y) {
            const QColor c = image.pixelColor(cx, y);
            // White gives 0 and blue water a negative number, so a positive value can come from
            // the red glow alone.
            const int red = c.red() - c.blue();
            if (red > most) {
                most = red;
                reddest = y;
            }
        }
        EXPECT_LE(std::abs(reddest - surface), 1.0) << "surface at " << surface;
        // Above the rising band: the background alone.
        const int above = static_cast<int>(surface - 0.14 * size.height()) - 4;
        // For a full lane: 84 less 16.8 is 67.2, cut to 67, and 4 rows of margin give row 63,
        // which the water must not have touched.
        EXPECT_EQ(image.pixelColor(cx, above), QColor(255, 255, 255));
        // Under the surface the water tints towards the fill colour, deeper towards the bottom.
        const QColor shallow = image.pixelColor(cx, static_cast<int>(surface) + 6);
        // Row 112. At level 0.5 the surface is at 102 and the shallow probe at 108, so even the
        // lowest surface leaves the two probes in the right order.
        const QColor deep = image.pixelColor(cx, size.height() - 8);
        EXPECT_LT(shallow.red(), 255);
        EXPECT_LT(deep.red(), shallow.red());
        // Blue laid over white takes away red and green but leaves the blue channel full, however
        // strong the tint is.
        EXPECT_EQ(deep.blue(), 255);
    }
    // Empty: no water and no glow between the top highlight and the bottom lines.
    const QImage empty = paintLaneWater(probePainter(0), size);
    // At level 0 the surface formula gives row 120, just below the image. A glow or a band
    // reaching up from there would colour the lowest rows tested here.
    for (int y = 4; y < size.height() - 6; ++y)
        ASSERT_EQ(empty.pixelColor(cx, y), QColor(255, 255, 255)) << "row " << y;
    // The border in its colour on the left edge, half way down.
    EXPECT_EQ(empty.pixelColor(0, size.height() / 2).red(),
              empty.pixelColor(0, size.height() / 2).green());
    // Grey blended over white stays grey at whatever strength, so equal channels below 255 prove
    // the border without fixing how strongly the edge pixel is covered.
    EXPECT_LT(empty.pixelColor(0, size.height() / 2).red(), 255);
}

// Each row changes one field of a fresh copy and asks the new painter about the old one. The glow
// colour does not count, so a change of it alone is not drawn until another input changes.
TEST(BeginnerLanePainterTest, RepaintsOnlyForTheInputsThatChangeIt) {
    const LaneFillPainter base = probePainter(0.5);
    struct Row {
        const char* what;
        std::function<void(LaneFillPainter&)> change;
        bool repaint;
    };
    for (const Row& row : {
             Row{"same", [](LaneFillPainter&) {}, false},
             Row{"fill", [](LaneFillPainter& p) { p.fill = 0.6; }, true},
             Row{"hover", [](LaneFillPainter& p) { p.hover = true; }, true},
             Row{"background", [](LaneFillPainter& p) { p.background = Qt::black; }, true},
             Row{"border", [](LaneFillPainter& p) { p.borderColor = Qt::black; }, true},
             Row{"glow", [](LaneFillPainter& p) { p.glowColor = Qt::black; }, false},
         }) {
        SCOPED_TRACE(row.what);
        LaneFillPainter next = base;
        row.change(next);
        EXPECT_EQ(next.shouldRepaint(base), row.repaint);
    }
}

}  // namespace
}  // namespace ostrune::test
