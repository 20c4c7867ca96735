#pragma once

#include <QPainterPath>
#include <QRectF>

namespace ostrune {

// A star whose points and valleys are rounded. points may be fractional: the last point is then
// narrower, so the count can change smoothly.
struct RoundedStar {
    double points = 5;
    // Valley radius over point radius, 0..1.
    double innerRadiusRatio = 0.5;
    // How much of each corner is bent away, 0 (sharp) to 1.
    double pointRounding = 0;
    double valleyRounding = 0;
    // Degrees clockwise; the first point sits straight up at 0.
    double rotation = 0;
    // Pulls the valleys outwards towards a rounder shape, 0..1.
    double squash = 0;

    bool operator==(const RoundedStar&) const = default;

    // The outline fitted into rect (centred, outer radius half the shorter side).
    QPainterPath path(const QRectF& rect) const;
};

}  // namespace ostrune
