/*
 * Draws text cut to the widget's width and offers the full text as a tooltip while it is cut.
 * remeasure() works out the cut flag and the tooltip together, after a new element and after a
 * resize, while painting lays the text out afresh.
 */
#include "theme/tooltip_text.h"

#include <QPainter>
#include <QTextDocument>
#include <cmath>

#include "theme/app_theme.h"
#include "theme/common_theme.h"

namespace ostrune {

TooltipText::TooltipText(TextElement element, QWidget* parent)
    : QWidget(parent), _element(std::move(element)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TooltipText::setElement(TextElement element) {
    _element = std::move(element);
    // A new text need not bring a resize event, so the cut is measured again here too.
    updateGeometry();
    remeasure();
    update();
}

QSize TooltipText::sizeHint() const {
    const QSizeF size = currentMeasure().computeTextSize(_element);
    // Rounded up: a text 41.2 wide asks for 42, as 41 would be too narrow.
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize TooltipText::minimumSizeHint() const {
    // Width 0 lets a layout squeeze the line below its full width.
    return {0, sizeHint().height()};
}

void TooltipText::remeasure() {
    _cut = currentMeasure().computeTextIsOverflow(_element, width());
    // Escaped into rich text of its own, so the text shows as it is: it may come from a
    // profile or the core.
    setToolTip(_cut ? Qt::convertFromPlainText(_element.data, Qt::WhiteSpaceNormal) : QString());
}

void TooltipText::resizeEvent(QResizeEvent*) {
    remeasure();
}

void TooltipText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const LaidOutText laid = currentMeasure().computeText(_element, width());
    laid.paint(painter, QPointF(0, 0),
               _element.style.color.value_or(
                   AppTheme::of(this).colorScheme.color(&ColorRoles::onSurface)));
}

}  // namespace ostrune
