/*
 * Lays out, paints and hit-tests a row of equal cells, one per destination, and reports a
 * left-button release over an enabled cell through destinationSelected. Geometry runs in one
 * chain: destinationRect gives the cell, indicatorRect centres icon and label within it, and
 * labelRect hangs below the indicator, so painting and clicks agree on where a cell lies. A
 * release does not move the selection; the owner has to answer with setSelectedIndex. Colours and
 * text style are read from the theme at each paint.
 */
#include "pages/home/home_navigation_bar.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "theme/color_scheme.h"
#include "theme/material_icon.h"

namespace ostrune {

QColor NavigationBarDefaultsM3::backgroundColor() const {
    // Elevation 3 on the Material 3 surface is the container tone.
    return _theme.colorScheme.color(&ColorRoles::surfaceContainer);
}

QColor NavigationBarDefaultsM3::indicatorColor() const {
    return _theme.colorScheme.color(&ColorRoles::secondaryContainer);
}

// Being disabled wins over being selected: a selected but disabled destination still gets the
// faded colour.
QColor NavigationBarDefaultsM3::iconColor(bool selected, bool enabled) const {
    const ColorScheme& scheme = _theme.colorScheme;
    if (!enabled)
        return ColorExtension::opacity38(scheme.color(&ColorRoles::onSurfaceVariant));
    return selected ? scheme.color(&ColorRoles::onSecondaryContainer)
                    : scheme.color(&ColorRoles::onSurfaceVariant);
}

// Differs from iconColor when selected, because the icon sits on the indicator while the label
// sits on the bar's own background.
QColor NavigationBarDefaultsM3::labelColor(bool selected, bool enabled) const {
    const ColorScheme& scheme = _theme.colorScheme;
    if (!enabled)
        return ColorExtension::opacity38(scheme.color(&ColorRoles::onSurfaceVariant));
    return selected ? scheme.color(&ColorRoles::onSurface)
                    : scheme.color(&ColorRoles::onSurfaceVariant);
}

TextStyle NavigationBarDefaultsM3::labelStyle(bool selected, bool enabled) const {
    // Works on a copy, so the theme's style keeps its colour. The colour is set on every path,
    // which lets paintEvent dereference it without a check.
    TextStyle style = _theme.textTheme.labelMedium;
    style.color = labelColor(selected, enabled);
    return style;
}

HomeNavigationBar::HomeNavigationBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(NavigationBarDefaultsM3::height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    AppTheme::dependOn(this, [this] { update(); });
}

void HomeNavigationBar::setDestinations(QList<Destination> destinations) {
    if (destinations == _destinations)
        return;
    _destinations = std::move(destinations);
    update();
}

void HomeNavigationBar::setSelectedIndex(int index) {
    // The index is not range-checked; one outside the list simply leaves no destination drawn as
    // selected.
    if (index == _selected)
        return;
    _selected = index;
    update();
}

QSize HomeNavigationBar::sizeHint() const {
    return QSize(static_cast<int>(_destinations.size()) * 80, NavigationBarDefaultsM3::height);
}

QRect HomeNavigationBar::destinationRect(int index) const {
    const int count = static_cast<int>(_destinations.size());
    if (count == 0 || index < 0 || index >= count)
        return {};
    // Both edges come from the same formula, so neighbours share an edge and the rounding
    // remainder is spread without gaps: width 400 with 3 destinations gives edges 0, 133, 266 and
    // 400.
    const int left = width() * index / count;
    const int right = width() * (index + 1) / count;
    return QRect(left, 0, right - left, height());
}

QRectF HomeNavigationBar::indicatorRect(int index) const {
    const QRect cell = destinationRect(index);
    if (cell.isNull())
        return {};
    // The flags affect only the colour, so this style's line height holds for every destination.
    const TextStyle style = NavigationBarDefaultsM3(AppTheme::of(this)).labelStyle(true, true);
    const double block = NavigationBarDefaultsM3::indicatorHeight +
                         NavigationBarDefaultsM3::labelGap + style.lineHeight();
    // Indicator, gap and label are centred as one block: with a line height of 16 the block is 32
    // + 4 + 16 = 52, so in a cell 80 high the top is 14.
    const double top = cell.top() + (cell.height() - block) / 2.0;
    // QRect::center() is a whole pixel, hence the half: a cell 133 wide at 0 has centre 66, middle
    // 66.5 and an indicator starting at 34.5.
    return QRectF(cell.center().x() + 0.5 - NavigationBarDefaultsM3::indicatorWidth / 2.0, top,
                  NavigationBarDefaultsM3::indicatorWidth,
                  NavigationBarDefaultsM3::indicatorHeight);
}

QRectF HomeNavigationBar::labelRect(int index) const {
    const QRectF indicator = indicatorRect(index);
    if (indicator.isNull())
        return {};
    const QRect cell = destinationRect(index);
    const TextStyle style = NavigationBarDefaultsM3(AppTheme::of(this)).labelStyle(true, true);
    return QRectF(cell.left() + 4, indicator.bottom() + NavigationBarDefaultsM3::labelGap,
                  cell.width() - 8, style.lineHeight());
}

void HomeNavigationBar::paintEvent(QPaintEvent*) {
    const NavigationBarDefaultsM3 defaults(AppTheme::of(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), defaults.backgroundColor());
    for (int i = 0; i < _destinations.size(); ++i) {
        const Destination& destination = _destinations[i];
        const bool selected = i == _selected;
        // Needed for unselected destinations too, since the icon is centred in this rectangle.
        const QRectF indicator = indicatorRect(i);
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(defaults.indicatorColor());
            painter.drawRoundedRect(indicator, indicator.height() / 2, indicator.height() / 2);
        }
        MaterialIcon::paint(painter, indicator, destination.icon, NavigationBarDefaultsM3::iconSize,
                            defaults.iconColor(selected, destination.enabled));
        const TextStyle style = defaults.labelStyle(selected, destination.enabled);
        const QFont font = style.toFont();
        const QRectF box = labelRect(i);
        painter.setFont(font);
        painter.setPen(*style.color);
        const QString text =
            QFontMetricsF(font).elidedText(destination.label, Qt::ElideRight, box.width());
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, text);
    }
}

void HomeNavigationBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < _destinations.size(); ++i) {
        // Only the release position counts, so a press on one cell released over another selects
        // the latter.
        if (destinationRect(i).contains(event->position().toPoint()) && _destinations[i].enabled) {
            emit destinationSelected(i);
            return;
        }
    }
}

}  // namespace ostrune
