/*
 * Checks how the text scale factor changes lengths, row heights and paddings, and when a
 * CommonTheme works out its derived colours. The length helpers take no theme; they read the
 * shared current CommonTheme, so the factor cases make one current first through ScaledTheme. The
 * colour test instead builds its CommonTheme objects on a widget with an AppTheme scope and asks
 * them directly.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/num_ext_scale.h"

using namespace ostrune;

namespace {

// Makes a CommonTheme of factor current for the test and restores the default after.
struct ScaledTheme {
    explicit ScaledTheme(double factor, const QWidget* context = nullptr) {
        setCurrentCommonTheme(std::make_shared<CommonTheme>(context, factor));
    }
    // Goes back to the default, not to the theme that was current before, so an inner guard would
    // also end an outer one.
    ~ScaledTheme() { setCurrentCommonTheme(nullptr); }
};

TEST(NumExtScale, ApAndMApFollowHalfTheTextScale) {
    struct Case {
        double factor, x, ap, mAp;
    };
    // ap multiplies by 1 + (factor - 1) / 2, so 1.4 gives 16 * 1.2 = 19.2. mAp never exceeds the
    // length passed in.
    const Case cases[] = {
        {0.8, 16, 14.4, 14.4},
        {1.0, 16, 16, 16},
        {1.4, 16, 19.2, 16},
        {1.5, 16, 20, 16},
    };
    for (const Case& c : cases) {
        ScaledTheme theme(c.factor);
        EXPECT_DOUBLE_EQ(NumExt::ap(c.x), c.ap) << c.factor;
        EXPECT_DOUBLE_EQ(NumExt::mAp(c.x), c.mAp) << c.factor;
    }
}

TEST(NumExtScale, FactorIsOneBeforeTheFirstBuild) {
    setCurrentCommonTheme(nullptr);
    EXPECT_EQ(currentCommonTheme().textScaleFactor(), 1.0);
    EXPECT_EQ(NumExt::ap(16), 16);
}

TEST(NumExtScale, WidgetHeightOfRows) {
    struct Case {
        double factor;
        int rows;
        double height;
    };
    // A row is ap(80) high with 14 between rows: two rows at 1.4 give 2 * 110 - 14 = 206.
    const Case cases[] = {
        {1.0, 0, 0},  // -14 held at 0
        {1.0, 1, 80}, {1.0, 2, 174}, {1.4, 2, 2 * (96 + 14) - 14}, {0.8, 1, 72},
    };
    for (const Case& c : cases) {
        ScaledTheme theme(c.factor);
        EXPECT_DOUBLE_EQ(getWidgetHeight(c.rows), c.height) << c.factor << " x " << c.rows;
    }
}

TEST(NumExtScale, PaddingsShrinkButNeverGrow) {
    {
        ScaledTheme theme(0.8);
        EXPECT_EQ(baseInfoEdgeInsets(), QMarginsF(14.4, 14.4, 14.4, 14.4));
        // At 0.8 the multiplier is 0.9, which takes 24 to 21.6 and 8 to 7.2.
        EXPECT_EQ(listHeaderPadding(), QMarginsF(14.4, 21.6, 7.2, 7.2));
    }
    ScaledTheme theme(1.4);
    EXPECT_EQ(listHeaderPadding(), QMarginsF(16, 24, 8, 8));
    EXPECT_EQ(defaultTextScaleFactor(), 1.0);
}

TEST(CommonTheme, DerivedColoursComeFromTheSchemeAndStayForTheBuild) {
    QWidget root;
    const ColorScheme dark =
        ColorScheme::fromSeed(0xFF03A9F4, Brightness::dark, DynamicSchemeVariant::tonalSpot);
    AppTheme::provideScope(&root, AppTheme::fromScheme(dark));
    CommonTheme theme(&root, 1.0);
    EXPECT_EQ(theme.brightness(), Brightness::dark);
    const QColor primary = theme.darken3PrimaryContainer();
    EXPECT_EQ(primary, ColorExtension::blendDarken(dark.color(&ColorRoles::primaryContainer),
                                                   Brightness::dark, 0.3));
    EXPECT_EQ(theme.darken2SecondaryContainer(),
              ColorExtension::blendDarken(dark.color(&ColorRoles::secondaryContainer),
                                          Brightness::dark, 0.2));

    const ColorScheme light =
        ColorScheme::fromSeed(0xFF03A9F4, Brightness::light, DynamicSchemeVariant::tonalSpot);
    // The old theme has already handed out its dark colour, so only a CommonTheme made after this
    // sees the light scope.
    AppTheme::provideScope(&root, AppTheme::fromScheme(light));
    EXPECT_EQ(theme.darken3PrimaryContainer(), primary) << "cached until the next build";
    EXPECT_NE(CommonTheme(&root, 1.0).darken3PrimaryContainer(), primary);
}

}  // namespace
