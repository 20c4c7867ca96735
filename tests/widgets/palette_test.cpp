/*
 * Drives the colour wheel with mouse events placed by their offset from its centre, then reads
 * both the palette's own hue, saturation and value and the colour it publishes to the notifier.
 * Where the press lands decides the whole drag: the square steers saturation and value, the ring
 * steers hue, and elsewhere nothing follows until the release. Palette is null until make() has
 * run, so each wheel test calls that first. The last test checks the angle conversions without a
 * widget.
 */
#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <numbers>

#include "motion_fixture.h"
#include "widgets/color_wheel/color_notifier.h"
#include "widgets/color_wheel/palette.h"

using namespace ostrune;

namespace {

// A 250 x 250 wheel: centre (125, 125), ring 105..125, square half side (105 - 8) / sqrt 2.
struct PaletteTest : test::MotionTest {
    ColorNotifier notifier{QColor::fromHsvF(0.5f, 0.5f, 0.5f)};
    Palette* palette = nullptr;
    // About 68.6, so one pixel across the square changes saturation or value by roughly 0.007. The
    // tolerances of 0.01 leave room for that rounding.
    const double half = 97 / std::numbers::sqrt2;

    // The start colour goes in before the palette is built, because a later change to the notifier
    // does not move the palette's thumbs.
    void make(QColor start) {
        notifier.setValue(start);
        palette = new Palette(&notifier, window.get());
        window->resize(300, 300);
        palette->setGeometry(0, 0, 250, 250);
        palette->show();
        window->show();
    }
    // Offsets run right and down, as on screen: at(0, 115) is (125, 240), the bottom of the ring,
    // which is hue 90.
    static QPoint at(double dx, double dy) {
        return QPoint(static_cast<int>(std::lround(125 + dx)),
                      static_cast<int>(std::lround(125 + dy)));
    }
    void press(QPoint p) { QTest::mousePress(palette, Qt::LeftButton, {}, p); }
    void move(QPoint p) { QTest::mouseMove(palette, p); }
    void release(QPoint p) { QTest::mouseRelease(palette, Qt::LeftButton, {}, p); }
    QImage picture() {
        QImage image(250, 250, QImage::Format_ARGB32);
        // A new QImage has undefined contents; without the fill, two pictures of the same state
        // could differ in pixels the wheel leaves unpainted.
        image.fill(Qt::transparent);
        palette->render(&image);
        return image;
    }
};

TEST_F(PaletteTest, APressOutsideSquareAndRingChangesNothingNorItsDrag) {
    make(QColor::fromHsvF(0.25f, 0.4f, 0.6f));
    const QColor before = notifier.value();
    QSignalSpy changes(&notifier, &ColorNotifier::changed);
    press(at(-120, -120));  // a corner of the box: beyond the ring
    EXPECT_FALSE(palette->startedInSquare());
    EXPECT_FALSE(palette->startedOnRing());
    // These moves cross the square's centre and then the ring, either of which would change the
    // colour if the drag had begun there.
    move(at(0, 0));
    move(at(115, 0));
    release(at(115, 0));
    EXPECT_EQ(notifier.value(), before);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_NEAR(palette->colorHue(), 90, 0.1);
}

TEST_F(PaletteTest, AClickInTheSquareSetsSaturationAndValueThere) {
    make(QColor::fromHsvF(0.25f, 0.4f, 0.6f));
    // Half way from the centre to the top-right corner: saturation is (1 + 0.5) / 2 = 0.75, and
    // value, which grows upwards, is the same.
    press(at(half / 2, -half / 2));
    release(at(half / 2, -half / 2));
    EXPECT_NEAR(palette->colorSaturation(), 0.75, 0.01);
    EXPECT_NEAR(palette->colorValue(), 0.75, 0.01);
    EXPECT_NEAR(palette->colorHue(), 90, 0.1);
    const QColor published = notifier.value().toHsv();
    EXPECT_NEAR(published.hsvSaturationF(), 0.75, 0.01);
    EXPECT_NEAR(published.valueF(), 0.75, 0.01);
    EXPECT_FALSE(palette->startedInSquare());  // the end clears both flags

    // Dragged out of the square, both are pinned to its edges.
    press(at(0, 0));
    move(at(200, 200));
    EXPECT_EQ(palette->colorSaturation(), 1.0);
    EXPECT_EQ(palette->colorValue(), 0.0);
    release(at(200, 200));
}

TEST_F(PaletteTest, ADragFromTheRingIntoTheSquareChangesOnlyTheHue) {
    make(QColor::fromHsvF(0.25f, 0.4f, 0.6f));
    press(at(115, 0));  // on the ring at 3 o'clock
    EXPECT_TRUE(palette->startedOnRing());
    EXPECT_NEAR(palette->colorHue(), 0, 0.1);
    move(at(20, 20));  // inside the square
    EXPECT_NEAR(palette->colorHue(), 45, 0.1);
    // Only the direction from the centre counts, with no minimum distance, so three pixels to the
    // left are enough for hue 180.
    move(at(-3, 0));  // close to the centre still steers the hue
    EXPECT_NEAR(palette->colorHue(), 180, 0.1);
    release(at(-3, 0));
    EXPECT_NEAR(palette->colorSaturation(), 0.4, 0.01);
    EXPECT_NEAR(palette->colorValue(), 0.6, 0.01);
    EXPECT_NEAR(notifier.value().toHsv().hsvHueF() * 360, 180, 0.5);
}

TEST_F(PaletteTest, PartialAlphaIsKept) {
    QColor start = QColor::fromHsvF(0.6f, 0.5f, 0.5f);
    start.setAlpha(77);
    make(start);
    // One drag on the ring and one press in the square, so alpha has to survive both ways of
    // publishing a colour. The square press must also leave the hue at the 90 set by the ring.
    press(at(115, 0));
    move(at(0, 115));
    release(at(0, 115));
    press(at(-half / 2, half / 2));
    release(at(-half / 2, half / 2));
    EXPECT_EQ(notifier.value().alpha(), 77);
    EXPECT_NEAR(notifier.value().toHsv().hsvHueF() * 360, 90, 0.5);
}

TEST_F(PaletteTest, ACallersChangeRedrawsWithoutMovingTheThumbs) {
    make(QColor::fromHsvF(0.25f, 0.4f, 0.6f));
    // The palette draws from its own state, not from the notifier's colour, so the picture before
    // and after an outside change must match pixel for pixel.
    const QImage before = picture();
    notifier.setValue(Qt::red);
    EXPECT_NEAR(palette->colorHue(), 90, 0.1);
    EXPECT_NEAR(palette->colorSaturation(), 0.4, 0.01);
    EXPECT_NEAR(palette->colorValue(), 0.6, 0.01);
    EXPECT_EQ(picture(), before);
}

TEST_F(PaletteTest, ThePictureShowsTheThumbsAtTheStatesValues) {
    make(QColor::fromHsvF(0.25f, 0.4f, 0.6f));
    const QImage image = picture();
    // The ring thumb's white circle of radius 14 about hue 90 (straight down), the square
    // thumb's of radius 12 about (0.4, 0.6).
    EXPECT_EQ(QColor(image.pixel(at(14, 115))), QColor(Qt::white));
    // For (0.4, 0.6) both offsets are -0.2 * 68.6, about -13.7, up and left of the centre. Twelve
    // pixels to the right of that is on the thumb's circle.
    const QPoint shade = at((2 * 0.4 - 1) * half, (1 - 2 * 0.6) * half);
    EXPECT_EQ(QColor(image.pixel(shade + QPoint(12, 0))), QColor(Qt::white));
    // The ring at 3 o'clock is pure red; the square's top-right corner region the pure hue.
    const QColor ring = image.pixel(at(115, 0));
    EXPECT_GT(ring.red(), 240);
    EXPECT_LT(ring.green(), 20);
    // Three pixels in from the corner, saturation and value are about 0.98, so the hue can still
    // be read clearly.
    const QColor corner = image.pixel(at(half - 3, -half + 3));
    EXPECT_NEAR(corner.toHsv().hsvHueF() * 360, 90, 4);
}

TEST(PaletteComputerTest, HueAndDirection) {
    struct Case {
        QPointF v;
        double hue;
    };
    for (const auto& c : QList<Case>{{{1, 0}, 0}, {{0, 1}, 90}, {{-1, 0}, 180}, {{0, -1}, 270}}) {
        EXPECT_NEAR(PaletteComputer::vectorToHue(c.v), c.hue, 1e-9);
        // vectorToHue gives degrees but hueToVector takes radians. With centre (10, 10) and radius
        // 2, hue 90 comes back as (10, 12), below the centre because y grows downwards.
        const QPointF back =
            PaletteComputer::hueToVector({10, 10}, c.hue * std::numbers::pi / 180, 2);
        EXPECT_NEAR(back.x(), 10 + 2 * c.v.x(), 1e-9);
        EXPECT_NEAR(back.y(), 10 + 2 * c.v.y(), 1e-9);
    }
}

}  // namespace
