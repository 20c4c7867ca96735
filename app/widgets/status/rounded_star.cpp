/*
 * Builds a star outline by setting corners alternately on an outer and an inner circle, then
 * replacing each corner with a curve. The rounding is a share of the edge length, so the shape
 * scales with the rectangle.
 */
#include "widgets/status/rounded_star.h"

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace ostrune {

QPainterPath RoundedStar::path(const QRectF& rect) const {
    QPainterPath outline;
    const double count = std::max(points, 2.0);
    const double outer = std::min(rect.width(), rect.height()) / 2;
    if (outer <= 0)
        return outline;
    // Squash closes up to half of the gap between valley and point radius: a ratio of 0.5 with
    // squash 1 gives 0.75 of the outer radius.
    const double inner =
        std::clamp(innerRadiusRatio + (1 - innerRadiusRatio) * squash * 0.5, 0.0, 1.0) * outer;
    const QPointF centre = rect.center();
    const double step = std::numbers::pi / count;
    const double start = -std::numbers::pi / 2 + rotation * std::numbers::pi / 180;

    struct Corner {
        QPointF at;
        double rounding;
    };
    std::vector<Corner> corners;
    // Two corners per point, so 5 gives 10 and 5.25 gives 11. The small subtraction keeps rounding
    // noise in a whole count from adding a corner.
    const int vertices = static_cast<int>(std::ceil(2 * count - 1e-9));
    for (int i = 0; i < vertices; ++i) {
        // A fractional last point ends at the full turn.
        const double angle = start + std::min(i * step, 2 * std::numbers::pi);
        const bool isPoint = i % 2 == 0;
        const double r = isPoint ? outer : inner;
        corners.push_back({centre + QPointF(std::cos(angle) * r, std::sin(angle) * r),
                           std::clamp(isPoint ? pointRounding : valleyRounding, 0.0, 1.0)});
    }
    const size_t n = corners.size();
    for (size_t i = 0; i < n; ++i) {
        const QPointF prev = corners[(i + n - 1) % n].at;
        const QPointF here = corners[i].at;
        const QPointF next = corners[(i + 1) % n].at;
        // Each corner may bend away at most half of its shorter edge.
        const double cut = corners[i].rounding * 0.5;
        // A cut of at most 0.5 lets the curves of two neighbouring corners meet at the middle of
        // their edge but never overlap.
        const QPointF in = here + (prev - here) * cut;
        const QPointF out = here + (next - here) * cut;
        if (i == 0)
            outline.moveTo(in);
        else
            outline.lineTo(in);
        outline.quadTo(here, out);
    }
    outline.closeSubpath();
    return outline;
}

}  // namespace ostrune
