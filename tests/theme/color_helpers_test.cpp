/*
 * Compares the colour helpers and colour scheme operations with values worked out by hand. Packed
 * colours are written as ARGB with alpha in the top byte. Where a result falls between two 8-bit
 * steps, the expected numbers round halves up.
 */
#include <gtest/gtest.h>

#include "theme/color_scheme.h"

using namespace ostrune;

namespace {

// The three channels differ from one another, so a swapped pair would show.
const QColor kSample = QColor::fromRgba(0x80123456);

struct OpacityCase {
    const char* name;
    QColor (*op)(const QColor&);
    int alpha;
};

TEST(ColorExtension, EveryOpacitySetsItsAlphaAndKeepsTheChannels) {
    // The alphas are fixed numbers and do not always follow from the name: for opacity30, 0.30 ×
    // 255 = 76.5 rounds to 77, yet opacity10 expects 15.
    const OpacityCase cases[] = {
        {"opacity0", ColorExtension::opacity0, 0},
        {"opacity10", ColorExtension::opacity10, 15},
        {"opacity12", ColorExtension::opacity12, 31},
        {"opacity15", ColorExtension::opacity15, 38},
        {"opacity30", ColorExtension::opacity30, 77},
        {"opacity38", ColorExtension::opacity38, 97},
        {"opacity50", ColorExtension::opacity50, 128},
        {"opacity60", ColorExtension::opacity60, 153},
        {"opacity80", ColorExtension::opacity80, 204},
    };
    for (const OpacityCase& c : cases) {
        const QColor out = c.op(kSample);
        EXPECT_EQ(out.alpha(), c.alpha) << c.name;
        // rgb() reports alpha as 0xFF whatever the colour holds, so the mask leaves just the
        // channels.
        EXPECT_EQ(out.rgb() & 0xFFFFFF, 0x123456u) << c.name;
    }
}

TEST(ColorExtension, HexIsUpperCaseWithoutAlpha) {
    EXPECT_EQ(ColorExtension::hex(QColor::fromRgba(0x80ABCDEF)), "#ABCDEF");
    // A small value shows that leading zeros are kept.
    EXPECT_EQ(ColorExtension::hex(QColor::fromRgba(0xFF00000A)), "#00000A");
}

TEST(ColorExtension, DarkenLowersLightnessAndStopsAtBlack) {
    const QColor grey(128, 128, 128);
    // Lightness goes from 128/255, about 0.502, to about 0.452; the tolerance leaves room for
    // 8-bit rounding.
    EXPECT_NEAR(ColorExtension::darken(grey).lightnessF(), grey.lightnessF() - 0.05, 0.005);
    // Its lightness is about 0.02, less than the 0.05 step, so the result has to stop at zero.
    const QColor nearBlack(5, 5, 5);
    EXPECT_EQ(ColorExtension::darken(nearBlack), QColor(0, 0, 0));
    EXPECT_EQ(ColorExtension::darken(QColor(0, 0, 0)), QColor(0, 0, 0));
    EXPECT_EQ(ColorExtension::darken(QColor::fromRgba(0x40808080)).alpha(), 0x40);
}

TEST(ColorExtension, BlendDarkenGoesTowardWhiteInDarkAndBlackInLight) {
    const QColor c(100, 150, 200);
    // Halfway to white: 100 + 155/2 = 177.5, 150 + 105/2 = 202.5 and 200 + 55/2 = 227.5, each
    // rounded up.
    EXPECT_EQ(ColorExtension::blendDarken(c, Brightness::dark, 0.5), QColor(178, 203, 228));
    EXPECT_EQ(ColorExtension::blendDarken(c, Brightness::light, 0.5), QColor(50, 75, 100));
    EXPECT_EQ(ColorExtension::blendDarken(c, Brightness::light, 0.0), c);
}

TEST(ColorSchemeExtension, PureBlackOnlyWhenAsked) {
    const ColorScheme dark =
        ColorScheme::fromSeed(0xFFD8C0C3, Brightness::dark, DynamicSchemeVariant::content);
    EXPECT_EQ(ColorSchemeExtension::toPureBlack(dark, false), dark);

    const ColorScheme black = ColorSchemeExtension::toPureBlack(dark, true);
    EXPECT_EQ(black.roles.surface, 0xFF000000u);
    EXPECT_EQ(black.color(&ColorRoles::surfaceContainer),
              ColorExtension::darken(dark.color(&ColorRoles::surfaceContainer)));
    EXPECT_NE(black.roles.surfaceContainer, dark.roles.surfaceContainer);
    // Putting the two surfaces back must restore equality, so a change to another compared role
    // would fail here.
    ColorScheme rest = black;
    rest.roles.surface = dark.roles.surface;
    rest.roles.surfaceContainer = dark.roles.surfaceContainer;
    EXPECT_EQ(rest, dark) << "only the two surfaces change";
}

TEST(ColorScheme, LerpIsChannelWiseAndExactAtTheEnds) {
    ColorScheme a;
    a.roles.primary = 0xFF000000;
    a.roles.surface = 0x00FF0010;
    ColorScheme b;
    b.brightness = Brightness::dark;
    b.roles.primary = 0xFFFFFFFF;
    b.roles.surface = 0xFF0000F0;
    const ColorScheme mid = ColorScheme::lerp(a, b, 0.5);
    EXPECT_EQ(mid.roles.primary, 0xFF808080u);
    // Each channel moves on its own: red falls from FF to 80 while alpha rises from 00 to 80, and
    // blue is the middle of 0x10 and 0xF0.
    EXPECT_EQ(mid.roles.surface, 0x80800080u);
    // Brightness cannot be mixed, so it switches: already b's at 0.5, still a's at 0.25.
    EXPECT_EQ(mid.brightness, Brightness::dark);
    EXPECT_EQ(ColorScheme::lerp(a, b, 0.0), a);
    EXPECT_EQ(ColorScheme::lerp(a, b, 1.0), b);
    EXPECT_EQ(ColorScheme::lerp(a, b, 0.25).brightness, Brightness::light);
}

}  // namespace
