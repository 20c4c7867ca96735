/*
 * Paints one filled strip, vertically centred in a widget whose height is fixed at construction,
 * so changing indents, thickness or colour needs only a repaint.
 */
#include "widgets/material/divider.h"

#include <QPainter>

#include "widgets/material/material_colors.h"

namespace ostrune {

Divider::Divider(int height, QWidget* parent) : QWidget(parent), _height(std::max(0, height)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A height of 0 still takes one pixel, leaving the line somewhere to paint.
    setFixedHeight(std::max(_height, 1));
}

void Divider::setIndent(int indent, int endIndent) {
    _indent = std::max(0, indent);
    _endIndent = std::max(0, endIndent);
    update();
}

void Divider::setThickness(double thickness) {
    _thickness = std::max(0.0, thickness);
    update();
}

void Divider::setColor(std::optional<QColor> colour) {
    _colour = colour;
    update();
}

QSize Divider::sizeHint() const {
    return {1, std::max(_height, 1)};
}

void Divider::paintEvent(QPaintEvent*) {
    if (_thickness <= 0)
        return;
    QPainter p(this);
    const QColor colour = _colour.value_or(roleColor(materialRoles(this).outlineVariant));
    const double y = (height() - _thickness) / 2.0;
    // Indents shorten the line: 200 wide with 16 and 8 leaves 176, starting at 16.
    p.fillRect(QRectF(_indent, y, width() - _indent - _endIndent, _thickness), colour);
}

}  // namespace ostrune
