/*
 * Shows an SVG picture on a star-shaped badge filled with a colour of the current theme.
 * EmptyIllustration does the work: the picture is a child widget, so Qt paints it after, and thus
 * over, the badge from paintEvent(). The classes defined through the macro only choose the asset,
 * the colour role and the badge's shape.
 */
#include "widgets/status/empty_illustrations.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "theme/app_theme.h"
#include "widgets/status/theme_aware_svg.h"

namespace ostrune {

// Keeps the role as a member pointer and not as a colour, so badgeColor() looks it up at each
// paint and follows the theme. The layout makes this widget the parent of _svg.
EmptyIllustration::EmptyIllustration(const QString& assetPath, QRgb ColorRoles::*fill,
                                     RoundedStar badge, QWidget* parent)
    : QWidget(parent), _fill(fill), _badge(badge), _svg(new ThemeAwareSvg(assetPath)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_svg);
    setFixedSize(kSide, kSide);
}

// Registers the repaint with AppTheme when the parent changes, then lets the base class handle the
// event too.
void EmptyIllustration::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange)
        AppTheme::dependOn(this, [this] { update(); });
    QWidget::changeEvent(event);
}

QColor EmptyIllustration::badgeColor() const {
    return AppTheme::of(this).colorScheme.color(_fill);
}

void EmptyIllustration::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(_badge.path(QRectF(rect())), badgeColor());
}

// The asset literal is joined to the path at compile time, so it must be a plain string literal;
// fill is a bare ColorRoles member name, and the remaining arguments initialise the RoundedStar in
// order.
#define OSTRUNE_ILLUSTRATION(Name, asset, fill, ...)                                           \
    Name::Name(QWidget* parent)                                                                \
        : EmptyIllustration(QStringLiteral(":/assets/images/empty/" asset), &ColorRoles::fill, \
                            RoundedStar{__VA_ARGS__}, parent) {}

// points, inner ratio, point rounding, valley rounding, rotation, squash
OSTRUNE_ILLUSTRATION(LogEmptyIllustration, "log.svg", primaryContainer, 5, 0.8, 0.7, 0.1, 0, 0.5)
OSTRUNE_ILLUSTRATION(ProxyEmptyIllustration, "proxy.svg", secondaryContainer, 12, 0.8, 0.5, 0.4, 0,
                     0.6)
OSTRUNE_ILLUSTRATION(DataEmptyIllustration, "data.svg", secondaryContainer, 3, 1.0, 0.3, 0.5, 0,
                     0.2)
OSTRUNE_ILLUSTRATION(ProfileEmptyIllustration, "profile.svg", secondaryContainer, 8, 0.6, 1.0, 0.0,
                     0, 1.0)
OSTRUNE_ILLUSTRATION(ScriptEmptyIllustration, "script.svg", secondaryContainer, 3, 0.6, 0.6, 0.2, 0,
                     0.1)
OSTRUNE_ILLUSTRATION(RuleEmptyIllustration, "rule.svg", secondaryContainer, 7, 0.3, 0.9, 0.1, 0,
                     0.0)
OSTRUNE_ILLUSTRATION(ConnectionEmptyIllustration, "connection.svg", secondaryContainer, 4, 0.1, 1.0,
                     0.0, 45, 1.0)

#undef OSTRUNE_ILLUSTRATION

}  // namespace ostrune
