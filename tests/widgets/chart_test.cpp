#include <QImage>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "motion_fixture.h"
#include "widgets/chart/donut_chart.h"
#include "widgets/chart/line_chart.h"
#include "widgets/motion/animation_controller.h"

using namespace ostrune;

namespace {

const QColor kLine(0x19, 0x76, 0xD2);

// Renders a widget 100 x 100 on a transparent image.
QImage renderOf(QWidget* widget, QSize size = {100, 100}) {
    widget->resize(size);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, {}, {}, QWidget::RenderFlags());
    return image;
}

// The stroke is drawn opaque; the fill never goes above alpha 97.
bool isLine(const QImage& image, int x, int y) {
    return qAlpha(image.pixel(x, y)) > 150;
}

int linePixelsWhere(const QImage& image, const std::function<bool(int, int)>& where) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (where(x, y) && isLine(image, x, y))
                ++count;
        }
    }
    return count;
}

struct LineChartTest : test::MotionTest {
    LineChart* chart(QList<Point> points, int durationMs = 0) {
        auto* c = new LineChart(std::move(points), kLine, Duration(durationMs), window.get());
        window->show();
        return c;
    }
};

TEST_F(LineChartTest, EqualYDrawsAHorizontalLineAtSeventyPercent) {
    const QImage image = renderOf(chart({{0, 5}, {1, 5}, {2, 5}, {3, 5}}));
    for (int x : {5, 50, 95})
        EXPECT_TRUE(isLine(image, x, 70)) << x;
    EXPECT_EQ(linePixelsWhere(image, [](int, int y) { return y < 68 || y > 72; }), 0);
    // Filled below the line down to the bottom, nothing above it.
    EXPECT_EQ(qAlpha(image.pixel(50, 40)), 0);
    EXPECT_GT(qAlpha(image.pixel(50, 90)), 0);
    EXPECT_LT(qAlpha(image.pixel(50, 90)), 97);
}

TEST_F(LineChartTest, EqualXPutsEveryPointAtZero) {
    const QImage image = renderOf(chart({{3, 0}, {3, 5}, {3, 10}}));
    EXPECT_TRUE(isLine(image, 0, 35));
    EXPECT_EQ(linePixelsWhere(image, [](int x, int) { return x > 2; }), 0);
}

TEST_F(LineChartTest, OnePointDrawsNoLineButTheFill) {
    const QImage image = renderOf(chart({{1, 1}}));
    EXPECT_EQ(linePixelsWhere(image, [](int, int) { return true; }), 0);
    // The fill closes from (0, 70) down to (100, 104) and (0, 104).
    EXPECT_GT(qAlpha(image.pixel(10, 98)), 0);
    EXPECT_EQ(qAlpha(image.pixel(90, 50)), 0);
}

TEST_F(LineChartTest, ZeroDurationShowsTheNewSeriesAtOnce) {
    auto* c = chart({{0, 0}, {1, 1}, {2, 2}});
    c->setPoints({{0, 5}, {1, 5}, {2, 5}});
    const QImage image = renderOf(c);
    EXPECT_TRUE(isLine(image, 10, 70));
    EXPECT_TRUE(isLine(image, 90, 70));
}

TEST_F(LineChartTest, ExtraPointsOfALongerSeriesStandAtTheirPlaceWhileOthersMove) {
    auto* c = chart({{0, 0}, {1, 10}}, 560);
    c->setPoints({{0, 0}, {1, 10}, {2, 0}});
    advance(160);
    ASSERT_TRUE(c->controller()->isAnimating());
    const QImage image = renderOf(c);
    // The new third point is at its final place (100, 70) already.
    EXPECT_TRUE(isLine(image, 98, 69) || isLine(image, 98, 70) || isLine(image, 98, 68));
    const auto shown = LineChartPainter::interpolatePoints(
        c->painter().previous(), c->painter().current(), c->painter().progress());
    ASSERT_EQ(shown.size(), 3);
    EXPECT_GT(shown[1].x, 0.5);  // still on its way from 1 to 0.5
    EXPECT_LT(shown[1].x, 1.0);
    EXPECT_EQ(shown[2], (Point{1, 0}));
}

TEST_F(LineChartTest, OnlyANewListRestartsAndEqualContentDoesNotMove) {
    QList<Point> points{{0, 0}, {1, 3}, {2, 1}};
    auto* c = chart(points, 560);
    const QImage before = renderOf(c);

    c->setPoints(points);  // the same list again
    EXPECT_FALSE(c->controller()->isAnimating());

    c->setPoints(QList<Point>{{0, 0}, {1, 3}, {2, 1}});  // equal content, new list
    EXPECT_TRUE(c->controller()->isAnimating());
    advance(100);
    EXPECT_GT(c->painter().progress(), 0);
    EXPECT_LT(c->painter().progress(), 1);
    EXPECT_EQ(renderOf(c), before);
}

TEST(LineChartPainterTest, RepaintRule) {
    const QList<Point> a{{0, 0}, {1, 1}};
    const QList<Point> b{{0, 1}, {1, 0}};
    const LineChartPainter base(a, b, 0.5, kLine);
    EXPECT_FALSE(LineChartPainter(a, b, 0.5, kLine).shouldRepaint(base));
    EXPECT_TRUE(LineChartPainter(a, b, 0.6, kLine).shouldRepaint(base));
    EXPECT_TRUE(
        LineChartPainter(a, QList<Point>(b.begin(), b.end()), 0.5, kLine).shouldRepaint(base));
    EXPECT_TRUE(LineChartPainter(a, b, 0.5, Qt::red).shouldRepaint(base));
}

TEST(LineChartRenderPointsTest, NormalisesWithZeroForAnEmptyRange) {
    EXPECT_TRUE(LineChart::renderPoints({}).isEmpty());
    EXPECT_EQ(LineChart::renderPoints({{2, 7}, {4, 7}, {6, 7}}),
              (QList<Point>{{0, 0}, {0.5, 0}, {1, 0}}));
    EXPECT_EQ(LineChart::renderPoints({{-1, 0}, {1, 10}}), (QList<Point>{{0, 0}, {1, 1}}));
}

// --- donut ---

const QColor kUp(0xD3, 0x2F, 0x2F);
const QColor kDown(0x38, 0x8E, 0x3C);

struct DonutChartTest : test::MotionTest {
    DonutChart* donut(QList<DonutChartData> data) {
        auto* d = new DonutChart(std::move(data), Duration(300), window.get());
        window->show();
        return d;
    }
};

// The colour on the ring's centre line at a clockwise angle (degrees) from the top.
QRgb ringAt(const QImage& image, double degrees) {
    const double sw = DonutChartPainter::strokeWidth();
    const double radius = image.width() / 2.0 - sw / 2;
    const double a = degrees * std::numbers::pi / 180;
    const QPointF c(image.width() / 2.0, image.height() / 2.0);
    return image.pixel(
        QPointF(c.x() + radius * std::sin(a), c.y() - radius * std::cos(a)).toPoint());
}

TEST_F(DonutChartTest, TwoZerosDrawTwoEqualHalvesWithTwoGaps) {
    const QImage image = renderOf(donut({{0, kUp}, {0, kDown}}), {200, 200});
    // Up runs clockwise from the top, down from the bottom; the gaps sit at top and bottom.
    for (double deg : {30.0, 90.0, 150.0})
        EXPECT_EQ(QColor(ringAt(image, deg)), kUp) << deg;
    for (double deg : {210.0, 270.0, 330.0})
        EXPECT_EQ(QColor(ringAt(image, deg)), kDown) << deg;
    // The round caps leave only a sliver of each gap; its middle is at most a blend.
    EXPECT_LT(qAlpha(ringAt(image, 0)), 128);
    EXPECT_LT(qAlpha(ringAt(image, 180)), 128);
}

TEST_F(DonutChartTest, ANewSegmentCountShowsTheNewValuesAtOnce) {
    auto* d = donut({{0, kUp}, {0, kDown}});
    d->setData({{100, kUp}, {5, kDown}, {0, Qt::blue}});
    ASSERT_TRUE(d->controller()->isAnimating());
    EXPECT_EQ(d->painter().interpolatedData(), d->data());
}

// Every interpolated segment goes back through the constructor, which adds 1 once more.
QList<DonutChartData> plusOne(const QList<DonutChartData>& data) {
    QList<DonutChartData> result;
    for (const auto& d : data)
        result.append(DonutChartData(d.value(), d.color()));
    return result;
}

TEST_F(DonutChartTest, ChangesMoveOnTheLogScale) {
    auto* d = donut({{0, kUp}, {-1, kDown}});
    EXPECT_EQ(d->painter().interpolatedData(), plusOne(d->data()));  // at rest, unmoved
    d->setData({{999, kUp}, {999, kDown}});
    advance(150);
    const double t = d->painter().progress();
    ASSERT_GT(t, 0.3);
    ASSERT_LT(t, 0.7);
    const auto shown = d->painter().interpolatedData();
    // Magnitude 1 has log 1; 1000 has log 4: halfway in time is halfway on the log scale.
    EXPECT_NEAR(shown[0].value(), std::pow(10.0, 3 * t) + 1, 1e-9);
    // -1 (magnitude 0) transforms to 0, not to log 1: it moves like that.
    EXPECT_NEAR(shown[1].value(), std::pow(10.0, 4 * t - 1) + 1, 1e-9);
    advance(200);
    EXPECT_EQ(d->painter().progress(), 1);
    EXPECT_NEAR(d->painter().interpolatedData()[0].value(), 1001, 1e-9);
}

TEST_F(DonutChartTest, ASkippedSegmentKeepsItsGap) {
    // After a change of the segment count the new list shows as it is: -1 has magnitude 0, so
    // no arc, but its gap stays reserved and the ring does not close.
    auto* d = donut({{0, kUp}});
    d->setData({{0, kUp}, {-1, kDown}});
    const QImage image = renderOf(d, {200, 200});
    const double gap = 2 * std::asin(10.0 / 190) * 1.2 * 180 / std::numbers::pi;
    const double end = gap / 2 + (360 - 2 * gap);  // where the only arc ends
    EXPECT_EQ(QColor(ringAt(image, 180)), kUp);
    EXPECT_EQ(qAlpha(ringAt(image, end + gap / 2 + 5)), 0);
    EXPECT_LT(qAlpha(ringAt(image, 0)), 128);
}

TEST_F(DonutChartTest, ABoxTooSmallForTheStrokePaintsNothing) {
    for (int side : {1, 5, 10, 15, 20}) {
        SCOPED_TRACE(side);
        const QImage image = renderOf(donut({{3, kUp}, {4, kDown}}), {side, side});
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                ASSERT_EQ(qAlpha(image.pixel(x, y)), 0);
        }
    }
}

TEST(DonutChartDataTest, MagnitudeEqualityAndText) {
    const DonutChartData zero(0, kUp);
    EXPECT_EQ(zero.value(), 1);
    EXPECT_EQ(zero, DonutChartData(0, kUp));
    EXPECT_NE(zero, DonutChartData(0, kDown));
    EXPECT_NE(zero, DonutChartData(1, kUp));
    EXPECT_EQ(qHash(zero), qHash(DonutChartData(0, kUp)));
    EXPECT_EQ(zero.toString(), "DonutChartData{_value: 1.0}");
    EXPECT_EQ(DonutChartData(1.5, kUp).toString(), "DonutChartData{_value: 2.5}");
}

TEST(DonutChartPainterTest, LogTransformAndItsInverse) {
    struct Case {
        double magnitude;
        double transformed;
    };
    for (const auto& c : QList<Case>{{0, 0}, {0.09, 0}, {0.1, 0}, {1, 1}, {10, 2}, {1000, 4}}) {
        EXPECT_NEAR(DonutChartPainter::logTransform(c.magnitude), c.transformed, 1e-12)
            << c.magnitude;
    }
    EXPECT_EQ(DonutChartPainter::inverseLogTransform(0), 0);
    EXPECT_EQ(DonutChartPainter::inverseLogTransform(-3), 0);
    EXPECT_NEAR(DonutChartPainter::inverseLogTransform(3), 100, 1e-9);
    EXPECT_EQ(DonutChartPainter::logTransform(std::nan("")), 0);
}

}  // namespace
