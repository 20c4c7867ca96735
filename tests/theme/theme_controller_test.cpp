/*
 * Drives a ThemeController through mode, scheme, pure black and platform brightness changes and
 * checks the theme it shows. Time comes from a virtual scheduler, so a test moves the animation on
 * with clock.advance and reads an exact frame. What is shown is read either from the controller or
 * through a child widget, which finds the theme by way of the window's scope. A change takes 200
 * ms in 16 ms frames, so it ends on the frame at 208 ms.
 */
#include "theme/theme_controller.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "fake_platform_colours.h"
#include "theme/motion/tween.h"
#include "virtual_scheduler.h"

using namespace ostrune;
using namespace std::chrono_literals;

namespace {

// Members are destroyed in reverse order and after the controller local to the test, so the clock,
// the platform and the window all outlive it.
struct ThemeControllerTest : ::testing::Test {
    test::VirtualScheduler clock;
    test::FakePlatformColours platform;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by window through Qt's parent link; it must not be deleted here.
    QWidget* child = new QWidget(window.get());
    const ColorScheme light =
        ColorScheme::fromSeed(0xFF795548, Brightness::light, DynamicSchemeVariant::content);
    const ColorScheme dark =
        ColorScheme::fromSeed(0xFF795548, Brightness::dark, DynamicSchemeVariant::content);

    QRgb shownSurface() const { return AppTheme::of(child).colorScheme.roles.surface; }
    // Interpolates with the same lerpValue on QColor, so rounding agrees and the frames can be
    // compared exactly.
    static QRgb mix(QRgb a, QRgb b, double t) {
        return lerpValue(QColor::fromRgba(a), QColor::fromRgba(b), t).rgba();
    }
};

TEST_F(ThemeControllerTest, ChangeMovesChannelWiseOverTwoHundredMs) {
    ThemeController controller(window.get(), &platform, light, dark, ThemeMode::light);
    ASSERT_EQ(shownSurface(), light.roles.surface);
    int notified = 0;
    AppTheme::dependOn(child, [&] { ++notified; });

    controller.setThemeMode(ThemeMode::dark);
    EXPECT_EQ(controller.target(), dark);
    // Frames fall every 16 ms: 96 and 112 ms lie either side of the midpoint.
    clock.advance(96ms);
    EXPECT_EQ(shownSurface(), mix(light.roles.surface, dark.roles.surface, 96.0 / 200));
    clock.advance(16ms);
    EXPECT_EQ(shownSurface(), mix(light.roles.surface, dark.roles.surface, 112.0 / 200));
    // One call per frame from 16 to 112 ms: 112 / 16 = 7.
    EXPECT_EQ(notified, 7) << "dependants hear of every frame";

    clock.advance(96ms);  // the frame at 208 ms ends it
    EXPECT_EQ(AppTheme::of(child).colorScheme, dark);
    EXPECT_EQ(AppTheme::of(child).brightness, Brightness::dark);
    EXPECT_FALSE(controller.isAnimating());
}

TEST_F(ThemeControllerTest, MidpointOfTheChangeIsTheChannelWiseMean) {
    ThemeController controller(window.get(), &platform, light, dark, ThemeMode::light);
    controller.setThemeMode(ThemeMode::dark);
    // No frame falls at 100 ms, so the one at 96 is still shown; the next advance reaches 116 ms
    // and shows the frame at 112.
    clock.advance(100ms);
    const QColor at96 = QColor::fromRgba(shownSurface());
    clock.advance(16ms);
    const QColor at112 = QColor::fromRgba(shownSurface());
    const QColor mean =
        lerpValue(QColor::fromRgba(light.roles.surface), QColor::fromRgba(dark.roles.surface), 0.5);
    // Light surface to dark surface falls in every channel: the mean lies between the frames.
    for (auto channel : {&QColor::red, &QColor::green, &QColor::blue}) {
        EXPECT_GE((at96.*channel)(), (mean.*channel)());
        EXPECT_LE((at112.*channel)(), (mean.*channel)());
    }
}

TEST_F(ThemeControllerTest, PureBlackAppliesOnlyToTheDarkTheme) {
    ThemeController controller(window.get(), &platform, light, dark, ThemeMode::light, true);
    EXPECT_EQ(controller.current(), light);
    controller.setThemeMode(ThemeMode::dark);
    clock.advance(300ms);
    EXPECT_EQ(controller.current().roles.surface, 0xFF000000u);
    controller.setPureBlack(false);
    clock.advance(300ms);
    EXPECT_EQ(controller.current(), dark);
}

TEST_F(ThemeControllerTest, SystemModeFollowsThePlatformBrightness) {
    ThemeController controller(window.get(), &platform, light, dark, ThemeMode::system);
    EXPECT_EQ(controller.current(), light);
    platform.setBrightness(Brightness::dark);
    clock.advance(300ms);
    EXPECT_EQ(controller.current(), dark);

    controller.setThemeMode(ThemeMode::light);
    clock.advance(300ms);
    // The platform is already dark here, so it goes light first to make both calls real changes.
    platform.setBrightness(Brightness::light);
    platform.setBrightness(Brightness::dark);
    clock.advance(300ms);
    EXPECT_EQ(controller.current(), light) << "a fixed mode ignores the platform";
}

TEST_F(ThemeControllerTest, NewSchemesAnimateAndAChangeMidwayStartsFromWhatIsShown) {
    ThemeController controller(window.get(), &platform, light, dark, ThemeMode::light);
    const ColorScheme otherLight =
        ColorScheme::fromSeed(0xFF03A9F4, Brightness::light, DynamicSchemeVariant::vibrant);
    controller.setSchemes(otherLight, dark);
    clock.advance(96ms);
    const ColorScheme midway = controller.current();
    EXPECT_NE(midway, light);
    EXPECT_NE(midway, otherLight);
    controller.setThemeMode(ThemeMode::dark);
    // The new change begins at the blended colours on show, not at either end of the interrupted
    // one.
    EXPECT_EQ(controller.current(), midway) << "no jump";
    clock.advance(208ms);
    EXPECT_EQ(controller.current(), dark);
}

}  // namespace
