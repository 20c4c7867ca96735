#include "widgets/motion/snapshot_transform_host.h"

#include "motion_fixture.h"

using namespace ostrune;
using test::Swatch;

namespace {

struct SnapshotHostTest : test::MotionTest {
    SnapshotTransformHost* host = new SnapshotTransformHost;
    Swatch* swatch = new Swatch(Qt::red);

    SnapshotHostTest() {
        window->resize(100, 100);
        layout->addWidget(host);
        host->setChild(swatch, Qt::AlignCenter);
        window->show();
        layout->activate();
    }
    QColor at(int x, int y) { return host->grab().toImage().pixelColor(x, y); }
    QColor background() { return at(0, 0); }
};

TEST_F(SnapshotHostTest, AtRestTheChildPaintsItselfWhereItIs) {
    EXPECT_EQ(swatch->geometry(), QRect(30, 30, 40, 40));
    EXPECT_FALSE(host->showsSnapshot());
    EXPECT_EQ(at(50, 50), QColor(Qt::red));
    EXPECT_EQ(host->childAt(50, 50), swatch);
}

TEST_F(SnapshotHostTest, ATransformedPictureMovesWhileTheChildStaysPutAndOutOfReach) {
    const QColor bg = background();
    host->setSnapshotTransform({.translation = QPointF(35, 0)});
    EXPECT_TRUE(host->showsSnapshot());
    EXPECT_EQ(at(35, 50), bg);
    EXPECT_EQ(at(80, 50), QColor(Qt::red));
    EXPECT_EQ(swatch->geometry(), QRect(30, 30, 40, 40));
    EXPECT_TRUE(swatch->isVisible());
    EXPECT_EQ(host->childAt(35, 50), nullptr) << "the pointer does not reach the hidden child";

    host->setSnapshotTransform({});
    EXPECT_FALSE(host->showsSnapshot());
    EXPECT_EQ(at(35, 50), QColor(Qt::red));
    EXPECT_EQ(host->childAt(35, 50), swatch);
}

TEST_F(SnapshotHostTest, ScaleTurnFractionAndOpacityActAboutTheChildsBox) {
    const QColor bg = background();
    struct Case {
        const char* what;
        SnapshotTransform transform;
        QPoint inside;
        QPoint outside;
    };
    const Case cases[] = {
        // 40 wide, doubled about its centre: 10 to 90.
        {"scale", {.scale = 2.0}, {15, 50}, {5, 50}},
        // Doubled about its top-left corner (30, 30): 30 to 110.
        {"anchored scale",
         {.scale = 2.0, .scaleAlignment = Qt::AlignLeft | Qt::AlignTop},
         {95, 95},
         {25, 50}},
        // An eighth of a turn makes a diamond reaching 28 from the centre along the axes.
        {"turn", {.turns = 0.125}, {50, 24}, {32, 32}},
        // One child width to the left: -10 to 30.
        {"fraction", {.fractionalTranslation = QPointF(-1, 0)}, {20, 50}, {40, 50}},
    };
    for (const auto& [what, transform, inside, outside] : cases) {
        host->setSnapshotTransform(transform);
        EXPECT_EQ(at(inside.x(), inside.y()), QColor(Qt::red)) << what;
        EXPECT_EQ(at(outside.x(), outside.y()), bg) << what;
    }
    host->setSnapshotTransform({.opacity = 0.5});
    const QColor half = at(50, 50);
    EXPECT_NEAR(half.red(), (255 + bg.red()) / 2, 2);
    EXPECT_NEAR(half.green(), bg.green() / 2, 2);
}

TEST_F(SnapshotHostTest, TakesThePictureAgainOnlyWhenAsked) {
    host->setSnapshotTransform({.translation = QPointF(1, 0)});
    EXPECT_EQ(at(50, 50), QColor(Qt::red));
    swatch->setColour(Qt::blue);
    host->setSnapshotTransform({.translation = QPointF(2, 0)});
    EXPECT_EQ(at(50, 50), QColor(Qt::red)) << "still the picture taken first";
    host->updateSnapshot();
    EXPECT_EQ(at(50, 50), QColor(Qt::blue));
}

}  // namespace
