/*
 * Checks a host widget that paints its child directly at rest and, while a transform is set,
 * paints a moved, scaled, turned or faded picture of it. The fixture centres a 40 by 40 red swatch
 * in a 100 by 100 window, so the expected pixels follow from the box 30 to 70. Pixels are read in
 * two ways: by grabbing the host, or from the screen after the pending events, where an extra
 * paint would spoil the result. Setting a default transform returns the host to rest.
 */
#include "widgets/motion/snapshot_transform_host.h"

#include <QApplication>
#include <QScreen>

#include "motion_fixture.h"

using namespace ostrune;
using test::Swatch;

namespace {

// Both widgets start without a parent; the layout and the host take them in the constructor, and
// the window then owns them.
struct SnapshotHostTest : test::MotionTest {
    SnapshotTransformHost* host = new SnapshotTransformHost;
    Swatch* swatch = new Swatch(Qt::red);

    SnapshotHostTest() {
        window->resize(100, 100);
        layout->addWidget(host);
        host->setChild(swatch, Qt::AlignCenter);
        window->show();
        // Applies the layout at once, so the geometry is right without waiting for the event loop.
        layout->activate();
    }
    // Paints the host into an image on the spot, without running the event loop.
    QColor at(int x, int y) { return host->grab().toImage().pixelColor(x, y); }
    // The corner lies outside the swatch at rest, so the tests read it before setting a transform.
    QColor background() { return at(0, 0); }
    // What the window shows after the pending paints, read back from the screen: a grab of the
    // host would paint it once more and so take a new picture.
    QColor shown(int x, int y) {
        QApplication::processEvents();
        return window->screen()->grabWindow(window->winId()).toImage().pixelColor(x, y);
    }
};

// Counts the paints a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    // Returning false lets the event go on, so counting does not stop the widget from painting.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(SnapshotHostTest, AtRestTheChildPaintsItselfWhereItIs) {
    EXPECT_EQ(swatch->geometry(), QRect(30, 30, 40, 40));
    EXPECT_FALSE(host->showsSnapshot());
    EXPECT_EQ(at(50, 50), QColor(Qt::red));
    EXPECT_EQ(host->childAt(50, 50), swatch);
}

// Shifting by 35 moves the picture from 30..70 to 65..105, so 35 turns to background and 80 to
// red, while the real child keeps its geometry.
TEST_F(SnapshotHostTest, ATransformedPictureMovesWhileTheChildStaysPutAndOutOfReach) {
    const QColor bg = background();
    host->setSnapshotTransform({.translation = QPointF(35, 0)});
    EXPECT_TRUE(host->showsSnapshot());
    EXPECT_EQ(at(35, 50), bg);
    EXPECT_EQ(at(80, 50), QColor(Qt::red));
    EXPECT_EQ(swatch->geometry(), QRect(30, 30, 40, 40));
    EXPECT_TRUE(swatch->isVisible());
    EXPECT_EQ(host->childAt(35, 50), nullptr) << "the pointer does not reach the hidden child";

    // A default transform changes nothing, which ends the picture and gives the pointer its child
    // back.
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
    // Each call replaces the whole transform, so no reset is needed between cases. For the turn,
    // half the diagonal is about 28.3: (50, 24) is 26 from the centre and inside, while (32, 32)
    // is 18 + 18 = 36 away along the axes and outside.
    for (const auto& [what, transform, inside, outside] : cases) {
        host->setSnapshotTransform(transform);
        EXPECT_EQ(at(inside.x(), inside.y()), QColor(Qt::red)) << what;
        EXPECT_EQ(at(outside.x(), outside.y()), bg) << what;
    }
    host->setSnapshotTransform({.opacity = 0.5});
    const QColor half = at(50, 50);
    // Pure red has no green, so at half opacity red is the mean of 255 and the ground, and green
    // is half the ground's.
    EXPECT_NEAR(half.red(), (255 + bg.red()) / 2, 2);
    EXPECT_NEAR(half.green(), bg.green() / 2, 2);
}

TEST_F(SnapshotHostTest, TakesThePictureAgainWhenAsked) {
    host->setSnapshotTransform({.translation = QPointF(1, 0)});
    EXPECT_EQ(at(50, 50), QColor(Qt::red));
    swatch->setColour(Qt::blue);
    host->setSnapshotTransform({.translation = QPointF(2, 0)});
    // No events run between the new colour and this read, so the child's own repaint has not been
    // delivered and a changed transform alone must not renew the picture.
    EXPECT_EQ(at(50, 50), QColor(Qt::red)) << "still the picture taken first";
    host->updateSnapshot();
    EXPECT_EQ(at(50, 50), QColor(Qt::blue));
}

TEST_F(SnapshotHostTest, FramesPaintTheOnePictureAndLeaveTheChildUnpainted) {
    host->setSnapshotTransform({.translation = QPointF(1, 0)});
    EXPECT_EQ(shown(51, 50), QColor(Qt::red));
    // Installed after the first picture, since taking that one paints the child.
    PaintCounter counter;
    swatch->installEventFilter(&counter);
    // Shifts of 2, 8, 14 and 20. The picture's left edge is at 30 + x, so for 8 the pixel at 39 is
    // red and the one at 37 is ground.
    for (int x = 2; x <= 20; x += 6) {
        host->setSnapshotTransform({.translation = QPointF(x, 0)});
        EXPECT_EQ(shown(30 + x + 1, 50), QColor(Qt::red)) << x;
        EXPECT_EQ(shown(30 + x - 1, 50), shown(0, 0)) << x;
    }
    EXPECT_EQ(counter.paints, 0) << "each frame paints the picture taken first";
}

TEST_F(SnapshotHostTest, ARepaintOfTheHiddenChildShowsInTheNextFrame) {
    host->setSnapshotTransform({.turns = 0.125});
    EXPECT_EQ(shown(50, 24), QColor(Qt::red));
    swatch->setColour(Qt::blue);
    // Delivers the child's repaint, which is what makes the picture out of date.
    QApplication::processEvents();
    host->setSnapshotTransform({.turns = 0.25});
    EXPECT_EQ(shown(50, 50), QColor(Qt::blue));
    EXPECT_EQ(shown(50, 32), QColor(Qt::blue)) << "a quarter turn of a square covers its box";
    // No transform is set after this colour, so the child's repaint alone has to bring the host to
    // paint again.
    swatch->setColour(Qt::green);
    EXPECT_EQ(shown(50, 50), QColor(Qt::green)) << "also with no new transform";
    EXPECT_EQ(host->childAt(50, 50), nullptr) << "and still out of the pointer's reach";
}

TEST_F(SnapshotHostTest, ATurnedPictureOnLightAndDarkShowsTheChildAndTheGroundAround) {
    for (const QColor ground : {QColor(0xFD, 0xF7, 0xF8), QColor(0x14, 0x12, 0x18)}) {
        QPalette palette = window->palette();
        palette.setColor(QPalette::Window, ground);
        window->setPalette(palette);
        window->setAutoFillBackground(true);
        // An eighth of a turn about (50, 50): the diamond reaches 28 along the axes, so (50, 24)
        // is inside and the box's old corner (32, 32) is outside.
        host->setSnapshotTransform({.turns = 0.125, .opacity = 0.5});
        // The half-and-half mix of red and the ground: for the light ground, red is (255 + 253) /
        // 2 = 254 and green 247 / 2 = 123.
        const QColor half((255 + ground.red()) / 2, ground.green() / 2, ground.blue() / 2);
        for (const QPoint inside : {QPoint(50, 24), QPoint(50, 50), QPoint(76, 50)}) {
            const QColor c = shown(inside.x(), inside.y());
            EXPECT_NEAR(c.red(), half.red(), 2) << ground.name().toStdString();
            EXPECT_NEAR(c.green(), half.green(), 2) << ground.name().toStdString();
            EXPECT_NEAR(c.blue(), half.blue(), 2) << ground.name().toStdString();
        }
        // Both corners of the old box must show the exact ground, with no trace of the child or of
        // a dark edge.
        EXPECT_EQ(shown(32, 32), ground);
        EXPECT_EQ(shown(68, 68), ground);
        // Back to rest, so the second ground starts from the same state as the first.
        host->setSnapshotTransform({});
        EXPECT_EQ(shown(32, 32), QColor(Qt::red)) << "back at rest, the child paints itself";
    }
}

// Whatever keeps the child from painting during an animation must end when it leaves the host, or
// it would stay invisible under its new parent.
TEST_F(SnapshotHostTest, AChildTakenAwayDuringAnAnimationPaintsItselfAgain) {
    host->setSnapshotTransform({.translation = QPointF(5, 0)});
    EXPECT_EQ(shown(40, 50), QColor(Qt::red));
    // On top of the host, in the window's corner.
    swatch->setParent(window.get());
    swatch->setGeometry(0, 0, 20, 20);
    // Changing the parent hides a widget, so it has to be shown again.
    swatch->show();
    EXPECT_EQ(shown(10, 10), QColor(Qt::red));
    EXPECT_EQ(window->childAt(10, 10), swatch);
    // The host must also have let go of the child, not just stopped painting it.
    EXPECT_EQ(host->child(), nullptr);
}

}  // namespace
