/*
 * Holds the motion curves and tweens against a separate reference solution. referenceCubic writes
 * a curve's control points as a polynomial in s, has realRoots find the s whose x equals t, and
 * evaluates y there. Two-segment, flipped, interval and tween-shaped curves are reduced to the
 * same reference by rescaling their input and output.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "theme/motion/curves.h"
#include "theme/motion/tween.h"

using namespace ostrune;

namespace {

// Reference: the parameter s of the Bézier with x(s) = t solved in closed form (Cardano, or
// its trigonometric form for three real roots), then y(s).
std::vector<double> realRoots(double a, double b, double c, double d) {
    // Without a cubic term the general formulas below would divide by zero, so the quadratic and
    // linear cases are solved apart.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) < 1e-12)
            return {-d / c};
        const double disc = c * c - 4 * b * d;
        if (disc < 0)
            return {};
        return {(-c + std::sqrt(disc)) / (2 * b), (-c - std::sqrt(disc)) / (2 * b)};
    }
    // Dividing by a and putting s = z + shift removes the square term and leaves z^3 + pz + q = 0.
    // Every root found for z needs shift added back.
    const double p = (3 * a * c - b * b) / (3 * a * a);
    const double q = (2 * b * b * b - 9 * a * b * c + 27 * a * a * d) / (27 * a * a * a);
    const double shift = -b / (3 * a);
    const double disc = q * q / 4 + p * p * p / 27;
    // A discriminant of about zero means a repeated root: the first value is the single root, the
    // second the double one.
    if (std::abs(disc) < 1e-12 && p != 0)
        return {3 * q / p + shift, -3 * q / (2 * p) + shift};
    // One real root, the sum of two cube roots. std::cbrt is needed because either argument may be
    // negative.
    if (disc > 0) {
        const double u = std::cbrt(-q / 2 + std::sqrt(disc)) + std::cbrt(-q / 2 - std::sqrt(disc));
        return {u + shift};
    }
    // A positive disc has been dealt with, so with p zero q is zero too and all three roots meet
    // at shift. This happens for points 0, 0, 0, 1 at t = 0.
    if (p == 0)
        return {shift};
    // Three real roots. disc is negative here, which needs a negative p, so the square root is
    // defined.
    const double r = 2 * std::sqrt(-p / 3);
    // Rounding can push the quotient just past 1, where acos would give NaN.
    const double phi = std::acos(std::clamp(3 * q / (p * r), -1.0, 1.0));
    std::vector<double> roots;
    for (int k = 0; k < 3; ++k) {
        roots.push_back(r * std::cos(phi / 3 - 2 * std::numbers::pi * k / 3) + shift);
    }
    return roots;
}

// Passing -t as the constant term makes the roots the places where x(s) = t. For ease-in, with x1
// = 0.42 and x2 = 1, the coefficients are -0.74, 0.48 and 1.26; they add up to 1, so x(1) = 1.
double referenceCubic(double x1, double y1, double x2, double y2, double t) {
    // x(s) = (1 + 3x1 - 3x2) s^3 + (3x2 - 6x1) s^2 + 3x1 s
    for (double s : realRoots(1 + 3 * x1 - 3 * x2, 3 * x2 - 6 * x1, 3 * x1, -t)) {
        // The slack keeps roots at 0 and 1 that rounding moved just outside. The first root in
        // range will do, since x(s) does not turn back while x1 and x2 lie within 0 to 1.
        if (s < -1e-9 || s > 1 + 1e-9)
            continue;
        return (1 + 3 * y1 - 3 * y2) * s * s * s + (3 * y2 - 6 * y1) * s * s + 3 * y1 * s;
    }
    ADD_FAILURE() << "no root in [0, 1] for t=" << t;
    return NAN;
}

struct NamedCubic {
    const char* name;
    CurvePtr curve;
    std::array<double, 4> points;
};

// The points are x1, y1, x2, y2. Each x must stay within 0 to 1 for the reference to have one
// answer; y may leave that range, as 1.275 does in easeOutBack.
const std::vector<NamedCubic>& namedCubics() {
    static const std::vector<NamedCubic> table = {
        {"ease", Curves::ease(), {0.25, 0.1, 0.25, 1.0}},
        {"easeIn", Curves::easeIn(), {0.42, 0.0, 1.0, 1.0}},
        {"easeOut", Curves::easeOut(), {0.0, 0.0, 0.58, 1.0}},
        {"easeInOut", Curves::easeInOut(), {0.42, 0.0, 0.58, 1.0}},
        {"easeOutBack", Curves::easeOutBack(), {0.175, 0.885, 0.32, 1.275}},
        {"easeInBack", Curves::easeInBack(), {0.6, -0.28, 0.735, 0.045}},
        {"fastOutSlowIn", Curves::fastOutSlowIn(), {0.4, 0.0, 0.2, 1.0}},
        {"legacyDecelerate", Curves::legacyDecelerate(), {0.0, 0.0, 0.2, 1.0}},
        {"standardDecelerate", Curves::standardDecelerate(), {0.0, 0.0, 0.0, 1.0}},
        {"easeOutCubic", Curves::easeOutCubic(), {0.215, 0.61, 0.355, 1.0}},
        {"easeInOutCubic", Curves::easeInOutCubic(), {0.645, 0.045, 0.355, 1.0}},
        {"easeInExpo", Curves::easeInExpo(), {0.95, 0.05, 0.795, 0.035}},
        {"easeOutExpo", Curves::easeOutExpo(), {0.19, 1.0, 0.22, 1.0}},
        {"linearToEaseOut", Curves::linearToEaseOut(), {0.35, 0.91, 0.33, 0.97}},
        {"easeInToLinear", Curves::easeInToLinear(), {0.67, 0.03, 0.65, 0.09}},
    };
    return table;
}

constexpr std::array<double, 5> kSamples = {0.0, 0.25, 0.5, 0.75, 1.0};

TEST(Curves, NamedCubicsMatchTheirClosedForm) {
    for (const auto& [name, curve, p] : namedCubics()) {
        for (double t : kSamples) {
            EXPECT_NEAR(curve->transform(t), referenceCubic(p[0], p[1], p[2], p[3], t), 1e-6)
                << name << " at " << t;
        }
    }
    for (double t : kSamples)
        EXPECT_DOUBLE_EQ(Curves::linear()->transform(t), t);
}

TEST(Curves, TwoSegmentCubicFollowsEachHalfAndMeetsAtItsMidpoint) {
    const auto& curve = Curves::fastEaseInToSlowEaseOut();
    // The point where the two segments join. Each segment's control points are rescaled to a unit
    // square, and the result is scaled back by my or sy. In the second segment, x = 0.3655 becomes
    // (0.3655 - 0.198) / 0.802, about 0.209.
    const double mx = 0.198, my = 0.541;
    const auto reference = [&](double t) {
        if (t < mx) {
            return my * referenceCubic(0.056 / mx, 0.024 / my, 0.108 / mx, 0.3085 / my, t / mx);
        }
        const double sx = 1 - mx, sy = 1 - my;
        return my + sy * referenceCubic((0.3655 - mx) / sx, (1.0 - my) / sy, (0.5465 - mx) / sx,
                                        (0.989 - my) / sy, (t - mx) / sx);
    };
    for (double t : {0.0, 0.1, 0.25, 0.5, 0.75, 1.0}) {
        EXPECT_NEAR(curve->transform(t), reference(t), 1e-6) << t;
    }
    // Just before the join the first segment answers and at the join the second; both must give
    // the midpoint, so the curve has no jump.
    EXPECT_NEAR(curve->transform(mx - 1e-9), my, 1e-6);
    EXPECT_NEAR(curve->transform(mx), my, 1e-6);
}

TEST(Curves, FlippedCurveRunsTheCurveBackwards) {
    const FlippedCurve flipped(Curves::easeIn());
    for (double t : kSamples) {
        // The flipped curve is 1 - f(1 - t). At t = 0.25 ease-in gives about 0.62 for 0.75, so the
        // result is about 0.38.
        EXPECT_NEAR(flipped.transform(t), 1 - referenceCubic(0.42, 0.0, 1.0, 1.0, 1 - t), 1e-6);
    }
    // Flipping ease-in gives a curve that leads, as ease-out does.
    EXPECT_GT(flipped.transform(0.25), 0.25);
}

TEST(Curves, IntervalHoldsOutsideItsRangeAndStretchesInside) {
    const Interval interval(0.25, 0.75, Curves::easeOut());
    EXPECT_EQ(interval.transform(0.1), 0.0);
    EXPECT_EQ(interval.transform(0.25), 0.0);
    EXPECT_EQ(interval.transform(0.75), 1.0);
    EXPECT_EQ(interval.transform(0.9), 1.0);
    // 0.5 lies (0.5 - 0.25) / (0.75 - 0.25) = 0.5 of the way through the interval, so the inner
    // curve is asked at 0.5.
    EXPECT_NEAR(interval.transform(0.5), referenceCubic(0.0, 0.0, 0.58, 1.0, 0.5), 1e-6);
    const Interval linear(0.0, 0.3);
    // With no curve given the interval is linear: 0.15 / 0.3 = 0.5.
    EXPECT_NEAR(linear.transform(0.15), 0.5, 1e-12);
}

TEST(Curves, BackCurvesLeaveTheUnitRange) {
    double highest = 0, lowest = 1;
    for (int i = 1; i < 100; ++i) {
        highest = std::max(highest, Curves::easeOutBack()->transform(i / 100.0));
        lowest = std::min(lowest, Curves::easeInBack()->transform(i / 100.0));
    }
    // The margin of 0.05 keeps a rounding error from passing as an overshoot.
    EXPECT_GT(highest, 1.05);
    EXPECT_LT(lowest, -0.05);
}

TEST(Tweens, InterpolateEachValueType) {
    EXPECT_DOUBLE_EQ(Tween<double>(0.7, 1.0).transform(0.5), 0.85);
    EXPECT_EQ(Tween<QPointF>(QPointF(1, 0), QPointF(0, 0)).transform(0.25), QPointF(0.75, 0));
    EXPECT_EQ(Tween<QSizeF>(QSizeF(10, 20), QSizeF(30, 40)).transform(0.5), QSizeF(20, 30));
    // Edge by edge: the left edge stays, the right one moves.
    EXPECT_EQ(Tween<QRectF>(QRectF(0, 0, 10, 10), QRectF(0, 10, 30, 10)).transform(0.5),
              QRectF(0, 5, 20, 10));
}

TEST(Tweens, ColoursMixChannelByChannelIncludingAlpha) {
    const QColor mixed = lerpValue(QColor(255, 0, 0, 255), QColor(0, 0, 255, 0), 0.5);
    // Red, blue and alpha each come to 127.5 and round up to 128.
    EXPECT_EQ(mixed, QColor(128, 0, 128, 128));
    // Overshooting progress stays inside the channel range.
    EXPECT_EQ(lerpValue(QColor(200, 10, 0), QColor(250, 0, 0), 1.5), QColor(255, 0, 0));
}

TEST(Tweens, CurveShapesTheProgress) {
    const Tween<double> tween(0.7, 1.0, Curves::legacyDecelerate());
    EXPECT_NEAR(tween.transform(0.3), 0.7 + 0.3 * referenceCubic(0.0, 0.0, 0.2, 1.0, 0.3), 1e-9);
    // Exact comparison: at both ends the tween must give its stored bounds, with no residue from
    // solving the curve.
    EXPECT_EQ(tween.transform(0.0), 0.7);
    EXPECT_EQ(tween.transform(1.0), 1.0);
}

}  // namespace
