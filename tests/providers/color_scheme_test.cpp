// Which colour seeds the scheme of a brightness, and that the configured variant always applies.
#include "providers/color_scheme.h"

#include <gtest/gtest.h>

#include "providers/settings.h"
#include "providers_test_support.h"
#include "theme/color/tonal_palette.h"

using namespace ostrune;

namespace {

// Three different colours, so the resulting scheme shows which source supplied the seed.
constexpr QRgb given = 0xFF3366CC;
constexpr QRgb configured = 0xFF795548;
constexpr QRgb accent = 0xFF00A0B0;

TEST(GenColorSchemeTest, SeedOrderWithTheConfiguredVariantInEveryRow) {
    struct Row {
        const char* what;
        std::optional<QRgb> color;
        bool ignoreConfig;
        std::optional<qint64> primaryColor;
        std::optional<DynamicCorePalette> palette;
        // Zero marks the row whose seed comes from the palette and depends on the brightness. It
        // cannot clash with a real seed here, as those all have full alpha.
        QRgb expectedSeed;
    };
    // The first colour is repeated below when the palette row's seed is worked out; the two must
    // stay the same.
    const DynamicCorePalette palette{0xFF2E7D32, 0xFF546E7A, 0xFF6A1B9A, 0xFF757575, 0xFF78909C};
    const std::vector<Row> rows = {
        {"colour given", given, false, configured, palette, given},
        {"colour given, config ignored", given, true, configured, std::nullopt, given},
        {"configured colour", std::nullopt, false, configured, palette, configured},
        {"configured colour ignored: accent", std::nullopt, true, configured, std::nullopt, accent},
        {"nothing configured: accent", std::nullopt, false, std::nullopt, std::nullopt, accent},
        {"nothing configured: palette before accent", std::nullopt, false, std::nullopt, palette,
         0},
    };
    // Six rows in two brightnesses give twelve checks, each with a container of its own.
    for (const Brightness brightness : {Brightness::light, Brightness::dark}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(
                QStringLiteral("%1, %2").arg(row.what, enumName(brightness)).toStdString());
            ThemeProps theme;
            theme.primaryColor = row.primaryColor;
            theme.schemeVariant = DynamicSchemeVariant::vibrant;
            // The accent is present in every row, so a row that expects another seed also proves
            // that its source comes before the accent.
            rx::Container container(
                {themeSettingProvider.overrideWithState(theme),
                 platformColorsProvider.overrideWithState(PlatformColors{row.palette, accent})});
            // For the palette row the seed is a tone of the first palette colour, not the colour
            // itself: tone 40 in light and tone 80 in dark.
            const QRgb seed = row.expectedSeed != 0
                                  ? row.expectedSeed
                                  : TonalPalette::fromArgb(0xFF2E7D32)
                                        .tone(brightness == Brightness::light ? 40 : 80);
            const ColorRoles scheme =
                container.read(genColorSchemeProvider({brightness, row.color, row.ignoreConfig}));
            EXPECT_EQ(scheme, schemeFromSeed(seed, brightness, DynamicSchemeVariant::vibrant));
            // Shows that the variant really changes the scheme for this seed; if vibrant and
            // content gave equal roles, the check above would prove nothing about the variant.
            EXPECT_NE(scheme, schemeFromSeed(seed, brightness, DynamicSchemeVariant::content));
        }
    }
}

TEST(GenColorSchemeTest, PlatformDefaultsAndAChangeOfTheVariant) {
    rx::Container container;
    EXPECT_EQ(container.read(platformColorsProvider), (PlatformColors{std::nullopt, 0xFFD8C0C3}));
    // No colour is given and the configuration is not ignored, so the seed falls through to the
    // platform's default accent, as the last check confirms.
    const auto key = ColorSchemeKey{Brightness::dark, std::nullopt, false};
    test::Told told(container, genColorSchemeProvider(key));
    // Another field of the theme leaves the scheme alone.
    container.read(themeSettingProvider.notifier())->update([](ThemeProps t) {
        // Flipping the flag changes the theme whatever its default is, so a count of 0 means the
        // scheme does not depend on this field.
        t.pureBlack = !t.pureBlack;
        return t;
    });
    EXPECT_EQ(told.count(), 0);
    container.read(themeSettingProvider.notifier())->update([](ThemeProps t) {
        // The seed stays the same, so this one notification comes from the variant alone.
        t.schemeVariant = DynamicSchemeVariant::monochrome;
        return t;
    });
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(container.read(genColorSchemeProvider(key)),
              schemeFromSeed(0xFFD8C0C3, Brightness::dark, DynamicSchemeVariant::monochrome));
}

}  // namespace
