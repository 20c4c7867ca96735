/*
 * Holds the two fixed palettes and the colour arithmetic used to tint them. A widget's theme leads
 * to its colour scheme, whose brightness picks the palette: the dark one brings its own accent,
 * the light one borrows the scheme's primary colour. The helpers return new colours and leave
 * their arguments alone, so a palette can be tinted at each paint without being changed.
 */
#include "custom/ui/look/ostrune_theme.h"

#include <algorithm>
#include <cmath>

#include "theme/app_theme.h"
#include "theme/color_scheme.h"

namespace ostrune {

namespace {

// QColor::fromRgb ignores the top byte of value, so the alpha has to come separately; the 204 used
// for panels is 80% of 255.
QColor rgb(QRgb value, int alpha = 255) {
    QColor c = QColor::fromRgb(value);
    c.setAlpha(alpha);
    return c;
}

}  // namespace

OstruneTheme OstruneTheme::light(const QColor& accent) {
    return OstruneTheme{
        .canvas = rgb(0xF7F7F2),
        .canvasShade = rgb(0xEFEFEB),
        .panel = rgb(0xFFFFFF, 204),
        .panelAlt = rgb(0xEEF6F6, 204),
        .selectedFill = rgb(0xE5F7F8),
        .ink = rgb(0x151713),
        .inkSoft = rgb(0x4E5B55),
        .inkMuted = rgb(0x748078),
        .line = rgb(0x151713, 31),
        .accent = accent,
        .aqua = rgb(0x3BB8C8),
        .brass = rgb(0xB99D62),
        .isDark = false,
    };
}

OstruneTheme OstruneTheme::dark() {
    return OstruneTheme{
        .canvas = rgb(0x040A0F),
        .canvasShade = rgb(0x081820),
        .panel = rgb(0x0B1C24, 204),
        .panelAlt = rgb(0x07151C, 204),
        .selectedFill = rgb(0x0E2A33, 204),
        .ink = rgb(0xF3F1EA),
        .inkSoft = rgb(0xC9C2B5),
        .inkMuted = rgb(0x7E8C88),
        .line = rgb(0x9FE8FF, 31),
        .accent = rgb(0x65D7FF),
        .aqua = rgb(0xA7ECDB),
        .brass = rgb(0xD0B98A),
        .isDark = true,
    };
}

OstruneTheme OstruneTheme::ofScheme(const ColorScheme& scheme) {
    if (scheme.brightness == Brightness::dark)
        return dark();
    return light(scheme.color(&ColorRoles::primary));
}

OstruneTheme OstruneTheme::of(const QWidget* widget) {
    return ofScheme(AppTheme::of(widget).colorScheme);
}

namespace ostrune_look {

QColor withAlpha(const QColor& c, int alpha) {
    QColor out = c;
    out.setAlpha(std::clamp(alpha, 0, 255));
    return out;
}

// Scales the alpha c already has instead of replacing it: a panel colour at alpha 204 with opacity
// 0.5 comes out at about 102.
QColor withOpacity(const QColor& c, double opacity) {
    QColor out = c;
    out.setAlphaF(static_cast<float>(std::clamp(c.alphaF() * opacity, 0.0, 1.0)));
    return out;
}

// Channels are mixed without weighting them by alpha, so a blend towards transparent black also
// darkens on the way.
QColor mix(const QColor& a, const QColor& b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    const auto lerp = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()),
                            lerp(a.blueF(), b.blueF()), lerp(a.alphaF(), b.alphaF()));
}

QColor blendOver(const QColor& bottom, const QColor& top) {
    const double ta = top.alphaF();
    const double ba = bottom.alphaF();
    const double a = ta + ba * (1 - ta);
    // Two fully transparent colours would make channel divide by zero.
    if (a <= 0)
        return QColor(0, 0, 0, 0);
    // Weights both colours by how much of them shows. An accent at 0.18 over a panel at 0.8 gives
    // a = 0.18 + 0.8 * 0.82 = 0.836.
    const auto channel = [&](double t, double b) { return (t * ta + b * ba * (1 - ta)) / a; };
    return QColor::fromRgbF(static_cast<float>(channel(top.redF(), bottom.redF())),
                            static_cast<float>(channel(top.greenF(), bottom.greenF())),
                            static_cast<float>(channel(top.blueF(), bottom.blueF())),
                            static_cast<float>(a));
}

}  // namespace ostrune_look

}  // namespace ostrune
