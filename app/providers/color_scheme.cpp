/*
 * Resolves the seed colour of a scheme and derives the scheme from it. The provider and
 * prepareColorSchemes share schemeSeedOf, so what is prepared ahead matches what the provider
 * later asks for. They differ in how they read: the provider watches its sources and is computed
 * again when they change, while the preparation reads them once.
 */
#include "providers/color_scheme.h"

#include "models/vm.h"
#include "providers/settings.h"
#include "rx/container.h"
#include "theme/color/tonal_palette.h"

namespace ostrune {

QRgb corePalettePrimary(const DynamicCorePalette& palette, Brightness brightness) {
    return TonalPalette::fromArgb(palette.primary).tone(brightness == Brightness::light ? 40 : 80);
}

QString ColorSchemeKey::toString() const {
    // The padding keeps eight digits and toUpper also raises the prefix, so 0x00112233 prints as
    // 0X00112233.
    return QStringLiteral("(%1, color: %2, ignoreConfig: %3)")
        .arg(enumName(brightness),
             color ? QStringLiteral("0x%1").arg(*color, 8, 16, QLatin1Char('0')).toUpper()
                   : QStringLiteral("null"),
             ignoreConfig ? QStringLiteral("true") : QStringLiteral("false"));
}

const rx::NotifierProvider<PlatformColorsNotifier> platformColorsProvider{"platformColorsProvider",
                                                                          {rx::keepAlive}};

namespace {

// The seed a key resolves to; the platform's colours are read only where the key and the
// configuration leave them the choice.
template <class ReadPlatform>
QRgb schemeSeedOf(const ColorSchemeKey& key, std::optional<qint64> configured,
                  ReadPlatform readPlatform) {
    if (key.color)
        return *key.color;
    if (!key.ignoreConfig && configured) {
        // Stored as 0xAARRGGBB.
        return static_cast<QRgb>(static_cast<quint64>(*configured) & 0xFFFFFFFFu);
    }
    const PlatformColors platform = readPlatform();
    return platform.corePalette ? corePalettePrimary(*platform.corePalette, key.brightness)
                                : platform.accentColor;
}

}  // namespace

const rx::ProviderFamily<ColorSchemeKey, ColorRoles> genColorSchemeProvider{
    "genColorSchemeProvider", [](rx::Ref& ref, const ColorSchemeKey& key) {
        // Selecting just these two fields keeps other theme changes from computing the scheme
        // again.
        const auto theme = ref.watch(themeSettingProvider.select([](const ThemeProps& props) {
            return VM2<std::optional<qint64>, DynamicSchemeVariant>{props.primaryColor,
                                                                    props.schemeVariant};
        }));
        // The watch sits inside the callback, so a scheme seeded by its key or by the
        // configuration does not depend on the platform colours at all.
        const QRgb seed =
            schemeSeedOf(key, theme.a, [&ref] { return ref.watch(platformColorsProvider); });
        return schemeFromSeed(seed, key.brightness, theme.b);
    }};

void prepareColorSchemes(rx::Container& container, std::optional<QRgb> color, bool ignoreConfig) {
    const ThemeProps theme = container.read(themeSettingProvider);
    const auto readPlatform = [&container] { return container.read(platformColorsProvider); };
    // Both seeds are resolved because only a platform palette tells them apart, by tone 40 against
    // tone 80. A key colour, a configured colour or the accent colour gives the same seed twice.
    const QRgb light =
        schemeSeedOf({Brightness::light, color, ignoreConfig}, theme.primaryColor, readPlatform);
    const QRgb dark =
        schemeSeedOf({Brightness::dark, color, ignoreConfig}, theme.primaryColor, readPlatform);
    // A platform palette seeds each brightness differently: nothing shared to prepare.
    if (light == dark)
        prepareSchemes(light, theme.schemeVariant);
}

}  // namespace ostrune
