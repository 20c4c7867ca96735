#pragma once

// The colour scheme of a brightness, and the platform colours it may be seeded from.

#include <QRgb>
#include <QString>
#include <optional>

#include "models/brightness.h"
#include "platform/platform_colours.h"
#include "rx/notifier.h"
#include "theme/color/color_roles.h"

namespace ostrune {

namespace rx {
class Container;
}

// What the platform offers to seed the scheme with.
struct PlatformColors {
    static constexpr QRgb defaultAccentColor = 0xFFD8C0C3;

    // None on this platform.
    std::optional<DynamicCorePalette> corePalette;
    QRgb accentColor = defaultAccentColor;

    bool operator==(const PlatformColors&) const = default;
};

// The primary colour of the scheme a platform palette gives: its primary tones at 40 in light
// and 80 in dark.
QRgb corePalettePrimary(const DynamicCorePalette& palette, Brightness brightness);

// Start-up stores what the platform reported.
class PlatformColorsNotifier : public rx::Notifier<PlatformColors> {
public:
    PlatformColors build() override { return {}; }
};

extern const rx::NotifierProvider<PlatformColorsNotifier> platformColorsProvider;

// The key of a scheme: the brightness, a seed colour that wins over everything, and whether to
// pass over the configured primary colour.
struct ColorSchemeKey {
    Brightness brightness = Brightness::light;
    std::optional<QRgb> color;
    bool ignoreConfig = false;

    bool operator==(const ColorSchemeKey&) const = default;
    QString toString() const;
    friend size_t qHash(const ColorSchemeKey& key, size_t seed) {
        return qHashMulti(seed, static_cast<int>(key.brightness), key.color.value_or(0),
                          key.color.has_value(), key.ignoreConfig);
    }
};

// Seeded by the key's colour, else the configured primary colour (unless ignored), else the
// platform palette's primary for the brightness, else the accent colour; always with the
// configured scheme variant.
extern const rx::ProviderFamily<ColorSchemeKey, ColorRoles> genColorSchemeProvider;

// Starts computing, off the GUI thread, the schemes genColorSchemeProvider will give in either
// brightness for a key's colour: for a widget that learns its brightness only once shown.
void prepareColorSchemes(rx::Container& container, std::optional<QRgb> color, bool ignoreConfig);

}  // namespace ostrune
