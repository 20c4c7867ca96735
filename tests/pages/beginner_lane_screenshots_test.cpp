// The three lane tiles in each of their states in a real window under Xvfb, light and dark, for
// people to look at in <build>/screenshots/pages/; a few pixels are checked against the palette.
#include <gtest/gtest.h>

#include <QTest>

#include "beginner_lane_fixture.h"
#include "screenshots.h"

namespace ostrune::test {
namespace {

// One state to picture: running and routes go into the LaneSetup, the scenes in on are stored as
// enabled, the name becomes part of the file name and the caption labels the frame in the joined
// strip.
struct LaneShot {
    const char* name;
    const char* caption;
    bool running;
    QMap<LaneScene, QString> routes;
    QList<LaneScene> on;
};

struct BeginnerLaneScreenshotsTest : BeginnerLaneFixture {
    QImage grab() {
        // 50 frames of 16 ms are 800 ms of virtual time, which gives transitions time to play out
        // before the grab.
        settle(50);
        return grabFromScreen(window.get());
    }
};

// For each brightness the window and its state are built six times: four listed states, the
// switching state and a narrow window. The first five are joined into one strip; the narrow
// picture is saved apart.
TEST_F(BeginnerLaneScreenshotsTest, TilesInEveryState) {
    const QList<LaneScene> all{LaneScene::ai, LaneScene::streaming, LaneScene::direct};
    // The last three states have the same lanes switched on and differ in the run state and the
    // routes, so the pictures show what those two alone change.
    const QList<LaneShot> shots{
        {"rest", "all off", false, {}, {}},
        {"running",
         "on: exit node, refused exit, direct",
         true,
         {{LaneScene::ai, "AI专线"},
          {LaneScene::streaming, "拒绝专线"},
          {LaneScene::direct, "DIRECT"}},
         all},
        {"stopped", "on while the proxy is off", false, {}, all},
        {"degraded",
         "AI fell back to DIRECT, others not in force",
         true,
         {{LaneScene::ai, "DIRECT"}},
         all},
    };
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        const QString mode = brightness == Brightness::dark ? "dark" : "light";
        QList<QImage> frames;
        QStringList captions;
        for (const LaneShot& shot : shots) {
            SCOPED_TRACE(shot.name);
            const LaneSetup setup{.running = shot.running,
                                  .routes = shot.routes,
                                  .brightness = brightness,
                                  .size = {560, 300}};
            // The widgets go before the state they were built on. The actions object stays, since
            // it asks for the current container on each store.
            window.reset();
            container.reset();
            makeState(setup);
            for (LaneScene scene : shot.on) {
                // Called directly, so neither the gate nor the call log is involved. The direct
                // lane gets no target.
                actions->store(scene, [](ProxyLane& lane) {
                    lane.enable = true;
                    if (lane.scene == LaneScene::ai)
                        lane.target = laneTarget("AI专线", "US-A1", "US");
                    else if (lane.scene == LaneScene::streaming)
                        lane.target = laneTarget("节点选择", "HK-A1", "HK");
                });
            }
            // The two nodes get different delays, so a picture shows which node a tile took its
            // delay from.
            setDelay("US-A1", settingUrl(), 86);
            setDelay("HK-A1", settingUrl(), 230);
            mount(setup);
            ASSERT_TRUE(showAndWaitExposed(window.get()));
            const QImage image = grab();
            const OstruneTheme theme = OstruneTheme::of(section);
            // Low in the middle of a tile: plain panel when off, water when on.
            for (LaneScene scene : all) {
                LaneTile* t = tile(scene);
                // Half the width across and 8 pixels above the lower edge, mapped to window
                // coordinates because the image covers the whole window.
                const QPoint probe =
                    t->mapTo(window.get(), QPoint(t->width() / 2, t->height() - 8));
                const QColor seen = image.pixelColor(probe);
                // An enabled tile must merely differ from the panel colour. For one that is off,
                // the channel differences are summed and may reach 12, so a shift of 4 in each of
                // red, green and blue still passes.
                if (shot.on.contains(scene))
                    EXPECT_NE(seen, theme.panel) << laneSceneInfoOf(scene).sceneKey.toStdString();
                else
                    EXPECT_LE(std::abs(seen.red() - theme.panel.red()) +
                                  std::abs(seen.green() - theme.panel.green()) +
                                  std::abs(seen.blue() - theme.panel.blue()),
                              12)
                        << laneSceneInfoOf(scene).sceneKey.toStdString();
            }
            saveScreenshot("pages", QStringLiteral("beginner_lanes_%1_%2").arg(shot.name, mode),
                           image);
            frames << image;
            captions << shot.caption;
        }

        // Switching: AI held while it switches on, streaming without a node, direct hovered.
        window.reset();
        container.reset();
        const LaneSetup setup{.brightness = brightness, .size = {560, 300}};
        // The light pass ends with both flags set on the shared actions object, so they are
        // cleared before the dark pass gets here.
        actions->hold = false;
        actions->noCandidate = false;
        makeState(setup);
        mount(setup);
        ASSERT_TRUE(showAndWaitExposed(window.get()));
        // The order gives the two tiles different outcomes: streaming is clicked and settled while
        // nothing is held, so it ends without a node; hold is set after that and catches the AI
        // lane alone.
        actions->noCandidate = true;
        QTest::mouseClick(tile(LaneScene::streaming), Qt::LeftButton);
        settle();
        actions->hold = true;
        QTest::mouseClick(tile(LaneScene::ai), Qt::LeftButton);
        // A synthetic event puts the tile into its hovered look without moving the real pointer.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(tile(LaneScene::direct), &enter);
        const QImage switching = grab();
        EXPECT_EQ(status(LaneScene::ai), "开启中…");
        EXPECT_EQ(tile(LaneScene::streaming)->body()->status()->row().lines, 2);
        saveScreenshot("pages", QStringLiteral("beginner_lanes_switching_%1").arg(mode), switching);
        frames << switching;
        captions << "switching, no node, hovered";
        // Ends the held operation while its window and container still exist. noCandidate is still
        // set, so the AI lane comes back without a node and stores nothing.
        actions->release();
        settle();

        // Narrow: the texts end in an ellipsis within their tiles.
        window.reset();
        container.reset();
        const LaneSetup narrow{.running = true,
                               .routes = {{LaneScene::ai, "AI专线"}},
                               .brightness = brightness,
                               .size = {360, 300}};
        makeState(narrow);
        // hold is still set from the step before, but store() does not pass the gate, so the lane
        // is on at once.
        actions->store(LaneScene::ai, [](ProxyLane& lane) {
            lane.enable = true;
            lane.target = laneTarget("AI专线", "US-A1", "US");
        });
        setDelay("US-A1", settingUrl(), 86);
        mount(narrow);
        ASSERT_TRUE(showAndWaitExposed(window.get()));
        const QImage small = grab();
        for (LaneScene scene : all)
            EXPECT_LE(tile(scene)->body()->status()->width(), tile(scene)->width());
        saveScreenshot("pages", QStringLiteral("beginner_lanes_narrow_%1").arg(mode), small);
        saveScreenshot("pages", QStringLiteral("beginner_lanes_all_%1").arg(mode),
                       strip(frames, captions));
    }
}

}  // namespace
}  // namespace ostrune::test
