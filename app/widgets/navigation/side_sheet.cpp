/*
 * Fills a panel with one colour and lets a single content widget cover it edge to edge. The
 * constructor turns the constraints into Qt size limits, which sizeHint() then respects. Theme
 * colours are looked up at each call, not stored.
 */
#include "widgets/navigation/side_sheet.h"

#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "theme/app_theme.h"

namespace ostrune {

namespace {

// Non-finite values become QWIDGETSIZE_MAX, tested first because lround has no usable result for
// them. 360.5 gives 361 and -3.2 gives 0.
int toWidgetSize(double v) {
    if (!std::isfinite(v) || v >= QWIDGETSIZE_MAX)
        return QWIDGETSIZE_MAX;
    return std::max(0, static_cast<int>(std::lround(v)));
}

}  // namespace

SideSheet::SideSheet(QWidget* content, std::optional<QColor> backgroundColor,
                     BoxConstraints constraints, QWidget* parent)
    : QWidget(parent),
      _content(content),
      _backgroundColor(backgroundColor),
      _constraints(constraints) {
    setMinimumSize(toWidgetSize(constraints.minWidth), toWidgetSize(constraints.minHeight));
    setMaximumSize(toWidgetSize(constraints.maxWidth), toWidgetSize(constraints.maxHeight));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (content)
        layout->addWidget(content);
    // Qt skips erasing the background, so paintEvent must cover the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QColor SideSheet::backgroundColor() const {
    return _backgroundColor.value_or(
        BuildContextExtension::colorScheme(this).color(&ColorRoles::surface));
}

QColor SideSheet::surfaceTintColor() const {
    return BuildContextExtension::colorScheme(this).color(&ColorRoles::surfaceTint);
}

QSize SideSheet::sizeHint() const {
    const QSize content = _content ? _content->sizeHint() : QSize(0, 0);
    return content.expandedTo(minimumSize()).boundedTo(maximumSize());
}

void SideSheet::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), backgroundColor());
}

}  // namespace ostrune
