/*
 * Evaluates easing curves. Curve::transform settles both ends itself, so the formulas of the
 * subclasses only handle progress strictly between 0 and 1. The composite curves rescale progress
 * to a segment's own 0 to 1 range and call transform on the inner curve, which makes its ends
 * exact too.
 */
#include "theme/motion/curve.h"

#include <algorithm>
#include <cmath>

namespace ostrune {

namespace {

// One coordinate of a cubic Bézier at s. The end points are 0 and 1, so the first term vanishes
// and the last is s cubed.
double bezier(double p1, double p2, double s) {
    const double r = 1.0 - s;
    return 3.0 * p1 * r * r * s + 3.0 * p2 * r * s * s + s * s * s;
}

// The derivative of bezier by s, used for the Newton step.
double bezierSlope(double p1, double p2, double s) {
    const double r = 1.0 - s;
    return 3.0 * p1 * r * r + 6.0 * (p2 - p1) * r * s + 3.0 * (1.0 - p2) * s * s;
}

}  // namespace

double Curve::transform(double t) const {
    if (t <= 0.0)
        return 0.0;
    if (t >= 1.0)
        return 1.0;
    return transformInternal(t);
}

double Cubic::transformInternal(double t) const {
    // x(s) is monotonic for x control points in [0, 1]: Newton steps, kept inside a shrinking
    // bracket so a flat slope cannot throw the estimate out.
    constexpr double kPrecision = 1e-9;
    double low = 0.0;
    double high = 1.0;
    double s = t;
    for (int i = 0; i < 64; ++i) {
        const double error = bezier(_a, _c, s) - t;
        if (std::abs(error) < kPrecision)
            break;
        // x grows with s, so a negative error means the solution lies above s.
        if (error < 0) {
            low = s;
        } else {
            high = s;
        }
        const double slope = bezierSlope(_a, _c, s);
        // Halves the bracket when the slope is almost flat, or when the Newton step would leave
        // the bracket.
        double next = slope > 1e-12 ? s - error / slope : (low + high) / 2;
        if (next <= low || next >= high)
            next = (low + high) / 2;
        s = next;
    }
    // s was solved from x; the eased value is y at that s.
    return bezier(_b, _d, s);
}

// Each segment is rescaled to its own unit square: with midpoint (0.4, 0.8), a1 (0.1, 0.4) becomes
// (0.25, 0.5). Neither midpoint coordinate may be 0 or 1, which would divide by zero.
ThreePointCubic::ThreePointCubic(Point a1, Point b1, Point midpoint, Point a2, Point b2)
    : _midpoint(midpoint),
      _first(a1.x / midpoint.x, a1.y / midpoint.y, b1.x / midpoint.x, b1.y / midpoint.y),
      _second((a2.x - midpoint.x) / (1.0 - midpoint.x), (a2.y - midpoint.y) / (1.0 - midpoint.y),
              (b2.x - midpoint.x) / (1.0 - midpoint.x), (b2.y - midpoint.y) / (1.0 - midpoint.y)) {}

double ThreePointCubic::transformInternal(double t) const {
    if (t < _midpoint.x)
        return _first.transform(t / _midpoint.x) * _midpoint.y;
    // At t equal to midpoint.x this is 0, so the result is midpoint.y, where the first segment
    // ends.
    const double scaledT = (t - _midpoint.x) / (1.0 - _midpoint.x);
    return _midpoint.y + _second.transform(scaledT) * (1.0 - _midpoint.y);
}

Interval::Interval(double begin, double end, CurvePtr curve)
    : _begin(begin), _end(end), _curve(std::move(curve)) {}

double Interval::transformInternal(double t) const {
    // From 0.2 to 0.6, t = 0.3 gives 0.25. begin and end must differ.
    const double local = std::clamp((t - _begin) / (_end - _begin), 0.0, 1.0);
    if (local == 0.0 || local == 1.0)
        return local;
    return _curve ? _curve->transform(local) : local;
}

}  // namespace ostrune
