#pragma once

#include <QPainterPath>
#include <QRectF>

namespace ostrune {

// A rectangle whose corners bend with continuous curvature (no kink where a corner meets a
// side), unlike a circular arc. radius is held to half the shorter side.
QPainterPath roundedSuperellipse(const QRectF& rect, double radius);

}  // namespace ostrune
