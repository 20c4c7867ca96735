#pragma once

// Text styles: the Material 3 type scale and the variants screens derive from it.

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

namespace ostrune {

// What a piece of text looks like. Absent fields take the surroundings' value.
struct TextStyle {
    std::optional<QColor> color;
    std::optional<double> fontSize;  // logical pixels
    int fontWeight = 400;            // 100..900
    // Line height as a multiple of the font size.
    std::optional<double> height;
    std::optional<double> letterSpacing;  // logical pixels
    std::optional<QString> fontFamily;

    bool operator==(const TextStyle&) const = default;

    // The font this style draws with; an unset family keeps the application's.
    QFont toFont() const;
    // The height of one line: fontSize × height when both are set, else the font's own.
    double lineHeight() const;
    // The size times factor: the line height follows, spacing stays.
    TextStyle scaled(double factor) const;
};

// The fifteen styles of the type scale.
struct TextTheme {
    TextStyle displayLarge, displayMedium, displaySmall;
    TextStyle headlineLarge, headlineMedium, headlineSmall;
    TextStyle titleLarge, titleMedium, titleSmall;
    TextStyle bodyLarge, bodyMedium, bodySmall;
    TextStyle labelLarge, labelMedium, labelSmall;

    bool operator==(const TextTheme&) const = default;

    // The standard sizes, line heights, weights and spacing, without colours.
    static TextTheme material3();
    TextTheme scaled(double factor) const;
    // Every style with this colour.
    TextTheme apply(const QColor& color) const;
};

namespace TextStyleExtension {

TextStyle toBold(const TextStyle& style);      // weight 700
TextStyle toSoftBold(const TextStyle& style);  // weight 500
// The colour's alpha set to 204 (153 for lighter); a style without colour stays without.
TextStyle toLight(const TextStyle& style);
TextStyle toLighter(const TextStyle& style);
TextStyle toJetBrainsMono(const TextStyle& style);
// The font size plus n. The style must have a size: throws std::logic_error otherwise.
TextStyle adjustSize(const TextStyle& style, int n);

}  // namespace TextStyleExtension

}  // namespace ostrune
