/*
 * Scatters small dots by modular arithmetic instead of chance, so the same size gives the same
 * pattern at each paint.
 */
#include "custom/ui/look/grain_painter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace ostrune {

QPointF OstruneGrainPainter::dotCentre(int i, QSizeF size) {
    // At least 1, as the remainders below divide by it. In 300 by 200, dot 10 lands at (170, 30).
    const auto whole = [](double extent) {
        return static_cast<long long>(std::llround(std::max(extent, 1.0)));
    };
    const long long w = whole(size.width());
    const long long h = whole(size.height());
    return {static_cast<double>((47LL * i) % w), static_cast<double>((83LL * i) % h)};
}

void OstruneGrainPainter::paint(QPainter& painter, QSizeF size) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (int i = 0; i < kDots; ++i) {
        const double r = dotRadius(i);
        painter.drawEllipse(dotCentre(i, size), r, r);
    }
    painter.restore();
}

}  // namespace ostrune
