/*
 * Builds the type scale, derives variants from it and turns a style into a QFont. Styles are plain
 * values: each operation copies its input and changes the copy, so a shared theme is not altered
 * by a screen that adapts it. Size and line height travel together because the height is kept as a
 * ratio, while toFont carries no line height and callers get that from lineHeight.
 */
#include "theme/text_theme.h"

#include <QFontMetricsF>
#include <array>
#include <cmath>
#include <stdexcept>

#include "theme/color_scheme.h"
#include "theme/font_registry.h"

namespace ostrune {

namespace {

// Takes the line height in pixels but stores it as a ratio, so 20 over 14 becomes about 1.43.
// Scaling the size by 1.5 then gives 21 and a line height of 30 without touching the ratio.
TextStyle material3Style(double size, double lineHeight, int weight, double spacing) {
    TextStyle style;
    style.fontSize = size;
    style.height = lineHeight / size;
    style.fontWeight = weight;
    style.letterSpacing = spacing;
    return style;
}

// scaled and apply walk this table. A style added to TextTheme must be added here too, or it keeps
// its old size and colour.
constexpr std::array<TextStyle TextTheme::*, 15> kTextThemeStyles = {
    &TextTheme::displayLarge,  &TextTheme::displayMedium,  &TextTheme::displaySmall,
    &TextTheme::headlineLarge, &TextTheme::headlineMedium, &TextTheme::headlineSmall,
    &TextTheme::titleLarge,    &TextTheme::titleMedium,    &TextTheme::titleSmall,
    &TextTheme::bodyLarge,     &TextTheme::bodyMedium,     &TextTheme::bodySmall,
    &TextTheme::labelLarge,    &TextTheme::labelMedium,    &TextTheme::labelSmall};

}  // namespace

QFont TextStyle::toFont() const {
    QFont font;
    if (fontFamily)
        font.setFamilies({*fontFamily});
    // QFont takes whole pixels and rejects sizes below 1, so 17.5 becomes 18 and 0.3 becomes 1.
    // lineHeight still uses the unrounded size.
    if (fontSize)
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(*fontSize))));
    const int weight = std::clamp(fontWeight, 100, 900);
    // The family has to be set before this, because drawnWeight is given the font's families along
    // with the wanted weight.
    font.setWeight(static_cast<QFont::Weight>(FontRegistry::drawnWeight(font.families(), weight)));
    if (letterSpacing)
        font.setLetterSpacing(QFont::AbsoluteSpacing, *letterSpacing);
    return font;
}

double TextStyle::lineHeight() const {
    if (fontSize && height)
        return *fontSize * *height;
    // A ratio without a size, or a size without a ratio, is not enough, so the font's own metrics
    // decide.
    return QFontMetricsF(toFont()).height();
}

TextStyle TextStyle::scaled(double factor) const {
    TextStyle out = *this;
    // An absent size stays absent, leaving nothing to scale.
    if (out.fontSize)
        out.fontSize = *out.fontSize * factor;
    return out;
}

TextTheme TextTheme::material3() {
    TextTheme t;
    t.displayLarge = material3Style(57, 64, 400, -0.25);
    t.displayMedium = material3Style(45, 52, 400, 0);
    t.displaySmall = material3Style(36, 44, 400, 0);
    t.headlineLarge = material3Style(32, 40, 400, 0);
    t.headlineMedium = material3Style(28, 36, 400, 0);
    t.headlineSmall = material3Style(24, 32, 400, 0);
    t.titleLarge = material3Style(22, 28, 400, 0);
    t.titleMedium = material3Style(16, 24, 500, 0.15);
    t.titleSmall = material3Style(14, 20, 500, 0.1);
    t.bodyLarge = material3Style(16, 24, 400, 0.5);
    t.bodyMedium = material3Style(14, 20, 400, 0.25);
    t.bodySmall = material3Style(12, 16, 400, 0.4);
    t.labelLarge = material3Style(14, 20, 500, 0.1);
    t.labelMedium = material3Style(12, 16, 500, 0.5);
    t.labelSmall = material3Style(11, 16, 500, 0.5);
    return t;
}

TextTheme TextTheme::scaled(double factor) const {
    TextTheme out = *this;
    for (TextStyle TextTheme::*style : kTextThemeStyles)
        out.*style = (out.*style).scaled(factor);
    return out;
}

TextTheme TextTheme::apply(const QColor& color) const {
    TextTheme out = *this;
    // Replaces a colour the style already had, not just a missing one.
    for (TextStyle TextTheme::*style : kTextThemeStyles)
        (out.*style).color = color;
    return out;
}

namespace TextStyleExtension {

TextStyle toBold(const TextStyle& style) {
    TextStyle out = style;
    out.fontWeight = 700;
    return out;
}

TextStyle toSoftBold(const TextStyle& style) {
    TextStyle out = style;
    // Sets the weight rather than raising it, so a style of weight 700 becomes lighter here.
    out.fontWeight = 500;
    return out;
}

TextStyle toLight(const TextStyle& style) {
    TextStyle out = style;
    if (out.color)
        out.color = ColorExtension::opacity80(*out.color);
    return out;
}

TextStyle toLighter(const TextStyle& style) {
    TextStyle out = style;
    if (out.color)
        out.color = ColorExtension::opacity60(*out.color);
    return out;
}

TextStyle toJetBrainsMono(const TextStyle& style) {
    TextStyle out = style;
    out.fontFamily = FontRegistry::monospaceFamily();
    return out;
}

TextStyle adjustSize(const TextStyle& style, int n) {
    // Without a size there is no number to add n to, and toFont would leave the font's default
    // size in place.
    if (!style.fontSize)
        throw std::logic_error("adjustSize needs a style with a font size");
    TextStyle out = style;
    // n is added after any scaling: 14 scaled by 1.5 is 21, and n = 2 gives 23, not 24. The line
    // height grows as well, since the ratio is kept.
    out.fontSize = *style.fontSize + n;
    return out;
}

}  // namespace TextStyleExtension

}  // namespace ostrune
