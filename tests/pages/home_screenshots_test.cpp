// Pictures for people to look at: the shell with the bottom bar and with the rail (labels on and
// off), light and dark, and the start-up failure page. A few pixels are checked against the
// scheme's colours.
#include <gtest/gtest.h>

#include "home_fixture.h"
#include "pages/error/init_error_screen.h"
#include "screenshots.h"
#include "theme/color_scheme.h"

using namespace ostrune;
using test::HomeShell;
using test::ShellSetup;

namespace {

// The shell is handed only a brightness, so the expected colours hold only while it builds its
// scheme from this same seed and variant. Change one and the other must follow.
ColorScheme schemeFor(Brightness brightness) {
    return ColorScheme::fromSeed(0xFF665390, brightness, DynamicSchemeVariant::tonalSpot);
}

// QColor's comparison includes alpha, and a colour built from an image pixel is opaque, so the
// role's colour is forced to alpha 255 before the two are compared.
QColor opaque(QRgb rgb) {
    return QColor::fromRgb(rgb | 0xFF000000);
}

struct HomeScreenshotsTest : ::testing::Test {
    test::VirtualScheduler clock;
};

TEST_F(HomeScreenshotsTest, ShellNarrowAndWide) {
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        const QString mode = brightness == Brightness::dark ? "dark" : "light";
        const ColorScheme scheme = schemeFor(brightness);
        QList<QImage> frames;
        QStringList captions;
        struct Shot {
            int width;
            bool labels;
            const char* caption;
        };
        for (const Shot& shot :
             {Shot{500, false, "500 px, bottom bar"}, Shot{1000, true, "1000 px, rail with labels"},
              Shot{1000, false, "1000 px, rail without labels"}}) {
            // Each pass builds its own shell, which is destroyed at the end of the pass, so no two
            // windows stand on the screen together. All of them run on the fixture's one clock.
            HomeShell shell(clock, ShellSetup{.width = shot.width,
                                              .height = 640,
                                              .showLabel = shot.labels,
                                              .openLogs = true,
                                              .label = PageLabel::dashboard,
                                              .brightness = brightness});
            // A window that never appears ends the whole test here, before the picture of this
            // brightness is saved. Settling comes after exposure so that the grab shows the shell
            // at rest.
            ASSERT_TRUE(test::showAndWaitExposed(shell.window.get()));
            shell.settle();
            const QImage image = test::grabFromScreen(shell.window.get());
            if (shot.width <= 600) {
                // Bar background at its left edge, and the indicator of the selected page.
                EXPECT_EQ(QColor(image.pixel(2, 640 - 4)), opaque(scheme.roles.surfaceContainer));
                const QRectF indicator = shell.bar().indicatorRect(1);
                // The indicator's rectangle is in the bar's own coordinates while the image covers
                // the window, so the bar's origin is added. The sample lies 6 px in from the left
                // edge at half height, inside the fill and away from the rounded corners and the
                // middle.
                const QPoint inBar = shell.bar().mapTo(shell.window.get(), QPoint(0, 0));
                EXPECT_EQ(QColor(image.pixel(inBar.x() + static_cast<int>(indicator.left()) + 6,
                                             inBar.y() + static_cast<int>(indicator.center().y()))),
                          opaque(scheme.roles.secondaryContainer));
            } else {
                // The same point, (2, 636), now falls on the rail, which has to reach down to the
                // bottom edge with the same background.
                EXPECT_EQ(QColor(image.pixel(2, 640 - 4)), opaque(scheme.roles.surfaceContainer));
            }
            frames << image;
            captions << QString::fromLatin1(shot.caption);
        }
        test::saveScreenshot("pages", "home_shell_" + mode, test::strip(frames, captions));
    }
}

TEST_F(HomeScreenshotsTest, FailurePage) {
    QList<QImage> frames;
    QStringList captions;
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        const ColorScheme scheme = schemeFor(brightness);
        QStringList trace;
        for (int i = 0; i < 40; ++i)
            trace << QStringLiteral("#%1 0x55d0c4a1%2 in GlobalState::init() start_up.cpp:%3")
                         .arg(i)
                         .arg(i * 37, 4, 16, QLatin1Char('0'))
                         .arg(100 + i);
        InitErrorScreen screen(QStringLiteral("Exception: the settings could not be read"),
                               trace.join(QLatin1Char('\n')));
        // The scheme is provided before the screen is shown, so the first paint already uses it.
        AppTheme::provideScope(&screen, AppTheme::fromScheme(scheme));
        screen.resize(480, 720);
        ASSERT_TRUE(test::showAndWaitExposed(&screen));
        const QImage image = test::grabFromScreen(&screen);
        EXPECT_EQ(QColor(image.pixel(2, 2)), opaque(scheme.roles.error));
        frames << image;
        captions << (brightness == Brightness::dark ? "dark" : "light");
    }
    test::saveScreenshot("pages", "init_error_screen", test::strip(frames, captions));
}

}  // namespace
