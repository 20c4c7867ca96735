/*
 * Builds whole colour schemes and adjusts single colours. A scheme comes from a seed in fromSeed,
 * is mixed with another by lerp, or is given a black surface by toPureBlack. Roles are held as
 * QRgb, so they pass through QColor for the arithmetic and back. No state is kept: results are new
 * values and the arguments stay as they were.
 */
#include "theme/color_scheme.h"

#include <algorithm>

#include "theme/motion/tween.h"

namespace ostrune {

ColorScheme ColorScheme::fromSeed(QRgb seed, Brightness brightness, DynamicSchemeVariant variant) {
    return {brightness, schemeFromSeed(seed, brightness, variant)};
}

ColorScheme ColorScheme::lerp(const ColorScheme& a, const ColorScheme& b, double t) {
    // A t outside 0..1 gives back one end unchanged, so no channel is extrapolated.
    if (t <= 0.0)
        return a;
    if (t >= 1.0)
        return b;
    ColorScheme out{t < 0.5 ? a.brightness : b.brightness, {}};
    // A role left out of fields() would keep its default value here instead of being mixed.
    for (const ColorRoles::Field& field : ColorRoles::fields()) {
        const QColor mixed = lerpValue(QColor::fromRgba(a.roles.*field.member),
                                       QColor::fromRgba(b.roles.*field.member), t);
        out.roles.*field.member = mixed.rgba();
    }
    return out;
}

namespace ColorExtension {

namespace {

QColor withAlpha(const QColor& c, int alpha) {
    QColor out = c.toRgb();
    out.setAlpha(alpha);
    return out;
}

}  // namespace

QColor opacity0(const QColor& c) {
    return withAlpha(c, 0);
}
QColor opacity10(const QColor& c) {
    return withAlpha(c, 15);
}
// The alpha is the named share of 255, rounded: 0.12 * 255 = 30.6 gives 31.
QColor opacity12(const QColor& c) {
    return withAlpha(c, 31);
}
QColor opacity15(const QColor& c) {
    return withAlpha(c, 38);
}
QColor opacity30(const QColor& c) {
    return withAlpha(c, 77);
}
QColor opacity38(const QColor& c) {
    return withAlpha(c, 97);
}
QColor opacity50(const QColor& c) {
    return withAlpha(c, 128);
}
QColor opacity60(const QColor& c) {
    return withAlpha(c, 153);
}
QColor opacity80(const QColor& c) {
    return withAlpha(c, 204);
}

QString hex(const QColor& c) {
    const QColor rgb = c.toRgb();
    return QStringLiteral("#%1%2%3")
        .arg(rgb.red(), 2, 16, QLatin1Char('0'))
        .arg(rgb.green(), 2, 16, QLatin1Char('0'))
        .arg(rgb.blue(), 2, 16, QLatin1Char('0'))
        .toUpper();
}

QColor darken(const QColor& c) {
    const QColor hsl = c.toHsl();
    // White goes from 1.0 to 0.95; a lightness of 0.05 or less ends at black.
    const double lightness = std::clamp(hsl.lightnessF() - 0.05, 0.0, 1.0);
    // Back to 8-bit channels, as every colour of a scheme is.
    return QColor::fromRgba(
        QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), lightness, hsl.alphaF()).rgba());
}

QColor blendDarken(const QColor& c, Brightness brightness, double factor) {
    // The target carries c's own alpha, so only red, green and blue move: at factor 0.2 a channel
    // of 100 becomes 131 in a dark theme and 80 in a light one.
    const QColor toward = brightness == Brightness::dark ? QColor(255, 255, 255, c.alpha())
                                                         : QColor(0, 0, 0, c.alpha());
    return lerpValue(c.toRgb(), toward, factor);
}

}  // namespace ColorExtension

namespace ColorSchemeExtension {

ColorScheme toPureBlack(const ColorScheme& scheme, bool isPureBlack) {
    if (!isPureBlack)
        return scheme;
    ColorScheme out = scheme;
    out.roles.surface = qRgba(0, 0, 0, qAlpha(scheme.roles.surface));
    out.roles.surfaceContainer =
        ColorExtension::darken(QColor::fromRgba(scheme.roles.surfaceContainer)).rgba();
    return out;
}

}  // namespace ColorSchemeExtension

}  // namespace ostrune
