#include "theme/rounded_superellipse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ostrune {

namespace {

// |x|^4 + |y|^4 = 1 per corner: its curvature is zero where it meets the straight side.
constexpr double kExponent = 4.0;
constexpr int kSegments = 12;

// Corner around centre c, from angle a0 to a1 (radians), radii rx and ry.
void addCorner(QPainterPath& path, QPointF c, double r, double a0, double a1) {
    for (int i = 1; i <= kSegments; ++i) {
        const double a = a0 + (a1 - a0) * i / kSegments;
        const double cs = std::cos(a);
        const double sn = std::sin(a);
        const double x = std::copysign(std::pow(std::abs(cs), 2.0 / kExponent), cs);
        const double y = std::copysign(std::pow(std::abs(sn), 2.0 / kExponent), sn);
        path.lineTo(c.x() + r * x, c.y() + r * y);
    }
}

}  // namespace

QPainterPath roundedSuperellipse(const QRectF& rect, double radius) {
    QPainterPath path;
    const QRectF r = rect.normalized();
    const double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
    if (rad <= 0) {
        path.addRect(r);
        return path;
    }
    constexpr double pi = std::numbers::pi;
    // Clockwise in screen coordinates (y down), starting at the top edge.
    path.moveTo(r.left() + rad, r.top());
    path.lineTo(r.right() - rad, r.top());
    addCorner(path, {r.right() - rad, r.top() + rad}, rad, -pi / 2, 0);
    path.lineTo(r.right(), r.bottom() - rad);
    addCorner(path, {r.right() - rad, r.bottom() - rad}, rad, 0, pi / 2);
    path.lineTo(r.left() + rad, r.bottom());
    addCorner(path, {r.left() + rad, r.bottom() - rad}, rad, pi / 2, pi);
    path.lineTo(r.left(), r.top() + rad);
    addCorner(path, {r.left() + rad, r.top() + rad}, rad, pi, 3 * pi / 2);
    path.closeSubpath();
    return path;
}

}  // namespace ostrune
