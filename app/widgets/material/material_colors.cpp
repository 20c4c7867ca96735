/*
 * Looks up theme colours and fonts for a widget and does the colour arithmetic for interaction
 * states. Painting code typically takes a role, gets the layer's share from stateLayerOpacity and
 * blends with overlay.
 */
#include "widgets/material/material_colors.h"

#include <QWidget>

#include "theme/app_theme.h"

namespace ostrune {

const ColorRoles& materialRoles(const QWidget* widget) {
    return AppTheme::of(widget).colorScheme.roles;
}

QFont materialFont(const QWidget* widget, TextStyle TextTheme::*style) {
    return (AppTheme::of(widget).textTheme.*style).toFont();
}

QColor roleColor(QRgb role) {
    return QColor::fromRgba(role);
}

QColor withAlpha(QRgb role, double opacity) {
    QColor c = QColor::fromRgba(role);
    // Scales the role's own alpha rather than replacing it.
    c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
    return c;
}

QColor overlay(QColor bottom, QColor top, double opacity) {
    const double a = top.alphaF() * opacity;
    // A clear bottom adds no colour, and returning here avoids dividing by zero when top is clear
    // too.
    if (bottom.alpha() == 0)
        return QColor::fromRgbF(top.redF(), top.greenF(), top.blueF(), static_cast<float>(a));
    const double ba = bottom.alphaF();
    // Over an opaque bottom this is 1; white over black at 0.08 then gives 0.08 in each channel.
    const double outA = a + ba * (1 - a);
    auto mix = [&](double t, double b) { return (t * a + b * ba * (1 - a)) / outA; };
    return QColor::fromRgbF(static_cast<float>(mix(top.redF(), bottom.redF())),
                            static_cast<float>(mix(top.greenF(), bottom.greenF())),
                            static_cast<float>(mix(top.blueF(), bottom.blueF())),
                            static_cast<float>(outA));
}

double stateLayerOpacity(const ControlState& state) {
    if (!state.enabled)
        return 0.0;
    // The first match wins; shares are not added up.
    if (state.pressed)
        return StateOpacity::pressed;
    if (state.focused)
        return StateOpacity::focus;
    if (state.hovered)
        return StateOpacity::hover;
    return 0.0;
}

}  // namespace ostrune
