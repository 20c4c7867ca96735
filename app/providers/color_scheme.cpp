#include "providers/color_scheme.h"

#include "models/vm.h"
#include "providers/settings.h"
#include "theme/color/tonal_palette.h"

namespace ostrune {

QRgb corePalettePrimary(const DynamicCorePalette& palette, Brightness brightness) {
    return TonalPalette::fromArgb(palette.primary).tone(brightness == Brightness::light ? 40 : 80);
}

QString ColorSchemeKey::toString() const {
    return QStringLiteral("(%1, color: %2, ignoreConfig: %3)")
        .arg(enumName(brightness),
             color ? QStringLiteral("0x%1").arg(*color, 8, 16, QLatin1Char('0')).toUpper()
                   : QStringLiteral("null"),
             ignoreConfig ? QStringLiteral("true") : QStringLiteral("false"));
}

const rx::NotifierProvider<PlatformColorsNotifier> platformColorsProvider{"platformColorsProvider",
                                                                          {rx::keepAlive}};

const rx::ProviderFamily<ColorSchemeKey, ColorRoles> genColorSchemeProvider{
    "genColorSchemeProvider", [](rx::Ref& ref, const ColorSchemeKey& key) {
        const auto theme = ref.watch(themeSettingProvider.select([](const ThemeProps& props) {
            return VM2<std::optional<qint64>, DynamicSchemeVariant>{props.primaryColor,
                                                                    props.schemeVariant};
        }));
        QRgb seed;
        if (key.color) {
            seed = *key.color;
        } else if (!key.ignoreConfig && theme.a) {
            // Stored as 0xAARRGGBB.
            seed = static_cast<QRgb>(static_cast<quint64>(*theme.a) & 0xFFFFFFFFu);
        } else {
            const PlatformColors platform = ref.watch(platformColorsProvider);
            seed = platform.corePalette ? corePalettePrimary(*platform.corePalette, key.brightness)
                                        : platform.accentColor;
        }
        return schemeFromSeed(seed, key.brightness, theme.b);
    }};

}  // namespace ostrune
