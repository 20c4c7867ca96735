#pragma once

#include <QColor>

#include "theme/color/color_roles.h"
#include "theme/text_theme.h"

class QWidget;

namespace ostrune {

// Opacities of the interaction states, as shares of the content colour laid over a container.
struct StateOpacity {
    static constexpr double hover = 0.08;
    static constexpr double focus = 0.10;
    static constexpr double pressed = 0.10;
    static constexpr double disabledContent = 0.38;
    static constexpr double disabledContainer = 0.12;
};

// The interaction state of one control, as the style sees it.
struct ControlState {
    bool enabled = true;
    bool hovered = false;
    bool pressed = false;
    bool focused = false;
};

// The colour roles of the theme of the widget's scope.
const ColorRoles& materialRoles(const QWidget* widget);
// A style of the type scale of the theme of the widget's scope, as a font.
QFont materialFont(const QWidget* widget, TextStyle TextTheme::*style);

QColor roleColor(QRgb role);
QColor withAlpha(QRgb role, double opacity);
// top laid over bottom at the given opacity; the result is opaque when bottom is.
QColor overlay(QColor bottom, QColor top, double opacity);
// The state layer's share: pressed over focused over hovered; none when disabled.
double stateLayerOpacity(const ControlState& state);

}  // namespace ostrune
