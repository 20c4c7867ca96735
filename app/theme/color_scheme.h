#pragma once

// The colours of one theme as the interface uses them, and the small colour operations every
// screen shares.

#include <QColor>
#include <QRgb>
#include <QString>

#include "models/brightness.h"
#include "models/theme_props.h"
#include "theme/color/color_roles.h"

namespace ostrune {

struct ColorScheme {
    Brightness brightness = Brightness::light;
    ColorRoles roles;

    bool operator==(const ColorScheme&) const = default;

    // One role as a colour: scheme.color(&ColorRoles::primary).
    QColor color(QRgb ColorRoles::*role) const { return QColor::fromRgba(roles.*role); }

    static ColorScheme fromSeed(QRgb seed, Brightness brightness, DynamicSchemeVariant variant);
    // Role by role and channel by channel; the brightness switches at the halfway point.
    static ColorScheme lerp(const ColorScheme& a, const ColorScheme& b, double t);
};

namespace ColorExtension {

// Each replaces the alpha byte and keeps red, green and blue.
QColor opacity0(const QColor& c);
// 15, not the 26 the name suggests: the faint tint the cards use.
QColor opacity10(const QColor& c);
QColor opacity12(const QColor& c);
QColor opacity15(const QColor& c);
QColor opacity30(const QColor& c);
QColor opacity38(const QColor& c);
QColor opacity50(const QColor& c);
QColor opacity60(const QColor& c);
QColor opacity80(const QColor& c);

// "#RRGGBB", upper case, alpha left out.
QString hex(const QColor& c);
// HSL lightness lowered by 0.05, held to 0..1.
QColor darken(const QColor& c);
// Mixed linearly toward white by factor in a dark theme, toward black in a light one.
QColor blendDarken(const QColor& c, Brightness brightness, double factor);

}  // namespace ColorExtension

namespace ColorSchemeExtension {

// Unchanged when off; otherwise a black surface and a darkened surface container.
ColorScheme toPureBlack(const ColorScheme& scheme, bool isPureBlack);

}  // namespace ColorSchemeExtension

}  // namespace ostrune
