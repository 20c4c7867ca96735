#pragma once

#include <QList>
#include <optional>
#include <tuple>

#include "enum/enum_info.h"
#include "models/record.h"

namespace ostrune {

// Light, dark or following the system; stored by name.
OSTRUNE_ENUM(ThemeMode, system, light, dark);

// The variants of the dynamic colour scheme generated from the seed colour; stored by name.
OSTRUNE_ENUM(DynamicSchemeVariant, tonalSpot, fidelity, monochrome, neutral, vibrant, expressive,
             content, rainbow, fruitSalad);

// The seed colour of a fresh install and of damaged theme settings, 0xAARRGGBB.
inline constexpr qint64 defaultPrimaryColor = 0xFFD8C0C3;

struct TextScale {
    // Use `scale` instead of the standard text size.
    bool enable = false;
    // The settings screen offers 0.8 to 1.4.
    double scale = 1.0;

    bool operator==(const TextScale&) const = default;
    OSTRUNE_RECORD(TextScale);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(enable), OSTRUNE_FIELD(scale)};
    }
    Json toJson() const;
    static TextScale fromJson(const Json& json);
};

// Appearance. Read tolerantly: damage anywhere gives fallback().
struct ThemeProps {
    // Seed colour as 0xAARRGGBB; none uses the system's accent colour.
    std::optional<qint64> primaryColor;
    // The colours offered on the theme page.
    QList<qint64> primaryColors = {0xFF795548, 0xFF03A9F4, 0xFFFFFF00, 0xFFBBC9CC,
                                   0xFFABD397, 0xFFD8C0C3, 0xFF665390};
    ThemeMode themeMode = ThemeMode::dark;
    DynamicSchemeVariant schemeVariant = DynamicSchemeVariant::content;
    // Pure black background in the dark theme.
    bool pureBlack = false;
    TextScale textScale;

    // What a fresh install starts with and what damaged theme settings read as.
    static ThemeProps fallback() {
        ThemeProps props;
        props.primaryColor = defaultPrimaryColor;
        return props;
    }

    bool operator==(const ThemeProps&) const = default;
    OSTRUNE_RECORD(ThemeProps);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(primaryColor), OSTRUNE_FIELD(primaryColors),
                          OSTRUNE_FIELD(themeMode),    OSTRUNE_FIELD(schemeVariant),
                          OSTRUNE_FIELD(pureBlack),    OSTRUNE_FIELD(textScale)};
    }
    Json toJson() const;
    // An object without "primaryColor" reads with none.
    static ThemeProps fromJson(const Json& json);
    // Never fails: no object, or one that does not read, gives fallback().
    static ThemeProps safeFromJson(const Json& json);
};

}  // namespace ostrune
