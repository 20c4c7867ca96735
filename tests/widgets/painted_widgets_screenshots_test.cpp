// The tab bar, the two charts and the colour wheel in real windows, light and dark, saved for
// people to look at, with a few pixels checked against the colours that must be there.
#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

#include "models/theme_props.h"
#include "screenshots.h"
#include "theme/app_theme.h"
#include "virtual_scheduler.h"
#include "widgets/chart/donut_chart.h"
#include "widgets/chart/line_chart.h"
#include "widgets/color_wheel/color_notifier.h"
#include "widgets/color_wheel/palette.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/tab_bar/common_tab_bar.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

struct Mode {
    const char* name;
    Brightness brightness;
};

const Mode kLight{"light", Brightness::light};
const Mode kDark{"dark", Brightness::dark};
const QColor kUp(0x67, 0x50, 0xA4);
const QColor kDown(0x7D, 0x52, 0x60);

// Runs each test once per brightness. The members are initialised in the order they are declared,
// so the scheme must stay above the two colours read from it.
class PaintedWidgetsScreenshots : public ::testing::TestWithParam<Mode> {
protected:
    test::VirtualScheduler clock;
    const ColorScheme scheme =
        ColorScheme::fromSeed(static_cast<QRgb>(defaultPrimaryColor), GetParam().brightness,
                              DynamicSchemeVariant::content);
    // The tab bar sits on a container, its thumb in the surface colour.
    const QColor background = scheme.color(&ColorRoles::surfaceContainerHighest);
    const QColor thumb = scheme.color(&ColorRoles::surface);

    // The theme scope is attached before the caller adds a child, so widgets built inside the
    // window can find it. The filled background gives the pixel checks a known colour wherever a
    // widget paints nothing.
    std::unique_ptr<QWidget> window(QSize size) {
        auto w = std::make_unique<QWidget>();
        AppTheme::provideScope(w.get(), AppTheme::fromScheme(scheme));
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, background);
        w->setPalette(palette);
        w->setAutoFillBackground(true);
        w->resize(size);
        w->setWindowTitle("painted widgets");
        return w;
    }
    // An exposure failure is recorded but does not stop the test, so the picture is still grabbed
    // and saved.
    QImage show(QWidget* w) {
        EXPECT_TRUE(test::showAndWaitExposed(w));
        return test::grabFromScreen(w);
    }
    // Adds the mode's name, as in tab_bar_light and tab_bar_dark, so that the two runs do not
    // overwrite each other. An empty result from saveScreenshot counts as failure.
    void save(const QString& name, const QList<QImage>& frames, const QStringList& captions) {
        EXPECT_FALSE(test::saveScreenshot("widgets", name + QLatin1Char('_') + GetParam().name,
                                          test::strip(frames, captions))
                         .isEmpty());
    }
};

using Bar = CommonTabBar<QString>;

TEST_P(PaintedWidgetsScreenshots, TabBar) {
    // Each state gets its own window and bar, so a press or drag left over from one cannot show in
    // the next picture.
    const auto makeBar = [&](QWidget* w) {
        auto* bar = new Bar({{"rule", "Rule"}, {"global", "Global"}, {"direct", "Direct"}},
                            QString("rule"), {}, thumb, {}, {}, w);
        bar->setGeometry(20, 16, 300, bar->sizeHint().height());
        return bar;
    };
    // The bar starts 16 down, and the mouse events use y = 14 inside it, so this is the same row
    // in window coordinates.
    const int y = 16 + 14;

    auto idleWindow = window({340, 60});
    auto* idleBar = makeBar(idleWindow.get());
    const QImage idle = show(idleWindow.get());
    // segmentRect is relative to the bar; adding the bar's x of 20 turns it into a window
    // position. The 4 extra pixels step inside the thumb's left edge.
    const int thumbX = 20 + static_cast<int>(idleBar->segmentRect(0).left()) + 4;
    EXPECT_EQ(idle.pixelColor(thumbX, y), thumb);

    auto pressedWindow = window({340, 60});
    auto* pressedBar = makeBar(pressedWindow.get());
    show(pressedWindow.get());
    // x = 250 of 300 lies in the last of the three segments. The button stays down while the clock
    // runs, so the grab shows the held state.
    QTest::mousePress(pressedBar, Qt::LeftButton, {}, QPoint(250, 14));
    clock.advance(500ms);
    const QImage pressed = test::grabFromScreen(pressedWindow.get());

    auto dragWindow = window({340, 60});
    auto* dragBar = makeBar(dragWindow.get());
    show(dragWindow.get());
    // The press lands on the selected first segment, where the thumb is, and the move takes it to
    // the middle one. The release comes after the grab, so the picture shows the drag itself.
    QTest::mousePress(dragBar, Qt::LeftButton, {}, QPoint(50, 14));
    QTest::mouseMove(dragBar, QPoint(160, 14));
    clock.advance(200ms);
    const QImage drag = test::grabFromScreen(dragWindow.get());
    const int draggedX = 20 + static_cast<int>(dragBar->segmentRect(1).left()) + 6;
    EXPECT_EQ(drag.pixelColor(draggedX, y), thumb);
    EXPECT_NE(drag.pixelColor(thumbX, y), thumb);
    QTest::mouseRelease(dragBar, Qt::LeftButton, {}, QPoint(160, 14));

    save("tab_bar", {idle, pressed, drag}, {"idle", "pressed Direct", "thumb dragged"});
}

TEST_P(PaintedWidgetsScreenshots, LineChartTransition) {
    QList<QImage> frames;
    QStringList captions;
    // A fresh chart for each moment keeps every frame a run from the same starting points. The
    // times are the start, just over half way, and the end of the 560 ms.
    for (int ms : {0, 288, 560}) {
        auto w = window({360, 140});
        auto* chart =
            new LineChart({{0, 2}, {1, 5}, {2, 3}, {3, 8}, {4, 6}, {5, 9}}, kUp, 560ms, w.get());
        chart->setGeometry(10, 10, 340, 120);
        show(w.get());
        // Set after the window is shown, so there is a drawn line to move from. The new list has
        // eight points against six, so the transition also covers a change in their number.
        chart->setPoints({{0, 9}, {1, 4}, {2, 6}, {3, 1}, {4, 3}, {5, 2}, {6, 5}, {7, 4}});
        clock.advance(std::chrono::milliseconds(ms));
        // Goes 100 ms past the nominal duration, so the last frame is taken with the transition
        // finished. The donut test does the same.
        if (ms == 560)
            clock.advance(100ms);
        frames << test::grabFromScreen(w.get());
        captions << QStringLiteral("%1 %").arg(qRound(100 * chart->controller()->value()));
    }
    // At the end the first point is at the top left: y = 9 is the maximum.
    EXPECT_NE(frames[2].pixelColor(11, 11), background);
    // The chart starts at (10, 10), so this pixel is one inside its corner. At 0 ms the old points
    // still show, and the first has y = 2 against a maximum of 9, far below the corner.
    EXPECT_EQ(frames[0].pixelColor(11, 11), background);
    save("line_chart", frames, captions);
}

TEST_P(PaintedWidgetsScreenshots, DonutChartTransition) {
    QList<QImage> frames;
    QStringList captions;
    for (int ms : {0, 144, 300}) {
        auto w = window({180, 180});
        auto* donut = new DonutChart({{0, kUp}, {50000, kDown}}, 300ms, w.get());
        donut->setGeometry(10, 10, 160, 160);
        show(w.get());
        // The shares swap almost completely: from all download to 50000 of 50200, about 99.6 %,
        // upload. One pixel on the ring is therefore enough to tell start from end.
        donut->setData({{50000, kUp}, {200, kDown}});
        clock.advance(std::chrono::milliseconds(ms));
        if (ms == 300)
            clock.advance(100ms);
        frames << test::grabFromScreen(w.get());
        captions << QStringLiteral("%1 %").arg(qRound(100 * donut->controller()->value()));
    }
    // Three o'clock on the ring: download at first, upload at the end.
    const int x = 10 + 160 - 5;
    EXPECT_EQ(frames[0].pixelColor(x, 90), kDown);
    EXPECT_EQ(frames[2].pixelColor(x, 90), kUp);
    save("donut_chart", frames, captions);
}

TEST_P(PaintedWidgetsScreenshots, ColourWheel) {
    auto w = window({270, 270});
    ColorNotifier notifier(QColor::fromHsvF(0.75f, 0.6f, 0.8f));
    auto* palette = new Palette(&notifier, w.get());
    palette->setGeometry(10, 10, 250, 250);
    const QImage image = show(w.get());
    // The wheel's centre is 125 into a box placed at 10, and a radius of 115 is the middle of the
    // ring. Hue 0, pure red, lies at three o'clock; the notifier's hue of 270 puts the ring thumb
    // at the top, clear of this pixel.
    const QColor east = image.pixelColor(10 + 125 + 115, 10 + 125);
    EXPECT_GT(east.red(), 240);
    EXPECT_LT(east.green(), 20);
    save("colour_wheel", {image}, {"hue 270, s 0.6, v 0.8"});
}

// The mode's name becomes the test name's suffix, so a failure says light or dark instead of an
// index. It may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, PaintedWidgetsScreenshots, ::testing::Values(kLight, kDark),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
