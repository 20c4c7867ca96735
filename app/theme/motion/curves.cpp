/*
 * Hands out shared easing curves, each built on the first call of its accessor and kept in a
 * function-local static. C++ initialises such a static once even when threads race, so no curve
 * depends on the order in which globals are set up. The returned reference stays good until static
 * destruction at exit; a caller that keeps the curve, as Tween does, holds its own shared pointer.
 */
#include "theme/motion/curves.h"

namespace ostrune {

namespace {

// The arguments are the control points (a, b) and (c, d) of a Bézier curve from (0, 0) to (1, 1),
// with time across and progress up.
CurvePtr cubic(double a, double b, double c, double d) {
    return std::make_shared<const Cubic>(a, b, c, d);
}

}  // namespace

const CurvePtr& Curves::linear() {
    static const CurvePtr curve = std::make_shared<const Linear>();
    return curve;
}

const CurvePtr& Curves::ease() {
    static const CurvePtr curve = cubic(0.25, 0.1, 0.25, 1.0);
    return curve;
}

const CurvePtr& Curves::easeIn() {
    static const CurvePtr curve = cubic(0.42, 0.0, 1.0, 1.0);
    return curve;
}

const CurvePtr& Curves::easeOut() {
    static const CurvePtr curve = cubic(0.0, 0.0, 0.58, 1.0);
    return curve;
}

const CurvePtr& Curves::easeInOut() {
    static const CurvePtr curve = cubic(0.42, 0.0, 0.58, 1.0);
    return curve;
}

const CurvePtr& Curves::easeOutBack() {
    // The 1.275 lifts progress past 1 before it returns. Tween extrapolates there, so the value
    // briefly runs beyond its end.
    static const CurvePtr curve = cubic(0.175, 0.885, 0.32, 1.275);
    return curve;
}

const CurvePtr& Curves::easeInOutBack() {
    // Progress dips below 0 early and rises above 1 late, so a value using it must bear both.
    static const CurvePtr curve = cubic(0.68, -0.55, 0.265, 1.55);
    return curve;
}

const CurvePtr& Curves::easeInBack() {
    static const CurvePtr curve = cubic(0.6, -0.28, 0.735, 0.045);
    return curve;
}

const CurvePtr& Curves::fastOutSlowIn() {
    static const CurvePtr curve = cubic(0.4, 0.0, 0.2, 1.0);
    return curve;
}

const CurvePtr& Curves::legacyDecelerate() {
    static const CurvePtr curve = cubic(0.0, 0.0, 0.2, 1.0);
    return curve;
}

const CurvePtr& Curves::standardDecelerate() {
    // With both control points at time 0, the start is very steep: half the progress is made in an
    // eighth of the time.
    static const CurvePtr curve = cubic(0.0, 0.0, 0.0, 1.0);
    return curve;
}

// Named without values; standard definition.
const CurvePtr& Curves::easeOutCubic() {
    static const CurvePtr curve = cubic(0.215, 0.61, 0.355, 1.0);
    return curve;
}

// Named without values; standard definition.
const CurvePtr& Curves::easeInOutCubic() {
    static const CurvePtr curve = cubic(0.645, 0.045, 0.355, 1.0);
    return curve;
}

// Named without values; standard definition.
const CurvePtr& Curves::easeInExpo() {
    static const CurvePtr curve = cubic(0.95, 0.05, 0.795, 0.035);
    return curve;
}

// Named without values; standard definition.
const CurvePtr& Curves::easeOutExpo() {
    static const CurvePtr curve = cubic(0.19, 1.0, 0.22, 1.0);
    return curve;
}

// Named without values; standard definition.
const CurvePtr& Curves::linearToEaseOut() {
    static const CurvePtr curve = cubic(0.35, 0.91, 0.33, 0.97);
    return curve;
}

// Named without values; standard definition.
const CurvePtr& Curves::easeInToLinear() {
    static const CurvePtr curve = cubic(0.67, 0.03, 0.65, 0.09);
    return curve;
}

// Named without values; standard definition: a quick start that brakes into a long settle,
// joined at (0.198, 0.541).
const CurvePtr& Curves::fastEaseInToSlowEaseOut() {
    // The third point is the join; the two before it shape the first piece and the two after it
    // the second.
    static const CurvePtr curve = std::make_shared<const ThreePointCubic>(
        ThreePointCubic::Point{0.056, 0.024}, ThreePointCubic::Point{0.108, 0.3085},
        ThreePointCubic::Point{0.198, 0.541}, ThreePointCubic::Point{0.3655, 1.0},
        ThreePointCubic::Point{0.5465, 0.989});
    return curve;
}

}  // namespace ostrune
