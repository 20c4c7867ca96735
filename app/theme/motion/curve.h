#pragma once

#include <memory>

namespace ostrune {

// An easing: maps the linear progress t in [0, 1] to an eased progress. Every curve maps 0 to 0
// and 1 to 1 exactly; in between it may leave [0, 1] (the back curves overshoot).
class Curve {
public:
    virtual ~Curve() = default;
    double transform(double t) const;

protected:
    virtual double transformInternal(double t) const = 0;
};

using CurvePtr = std::shared_ptr<const Curve>;

class Linear final : public Curve {
protected:
    double transformInternal(double t) const override { return t; }
};

// The cubic Bézier from (0, 0) to (1, 1) with the control points (a, b) and (c, d).
class Cubic final : public Curve {
public:
    Cubic(double a, double b, double c, double d) : _a(a), _b(b), _c(c), _d(d) {}

protected:
    double transformInternal(double t) const override;

private:
    double _a, _b, _c, _d;
};

// Two cubic segments joined at midpoint: (0, 0) a1 b1 midpoint, then midpoint a2 b2 (1, 1).
class ThreePointCubic final : public Curve {
public:
    struct Point {
        double x, y;
    };
    ThreePointCubic(Point a1, Point b1, Point midpoint, Point a2, Point b2);

protected:
    double transformInternal(double t) const override;

private:
    Point _midpoint;
    Cubic _first, _second;
};

// The curve run backwards: 1 - curve(1 - t); ease-in becomes ease-out.
class FlippedCurve final : public Curve {
public:
    explicit FlippedCurve(CurvePtr curve) : _curve(std::move(curve)) {}

protected:
    double transformInternal(double t) const override { return 1.0 - _curve->transform(1.0 - t); }

private:
    CurvePtr _curve;
};

// 0 before begin, 1 after end, and the curve stretched over [begin, end] in between.
class Interval final : public Curve {
public:
    Interval(double begin, double end, CurvePtr curve = nullptr);

protected:
    double transformInternal(double t) const override;

private:
    double _begin, _end;
    CurvePtr _curve;
};

}  // namespace ostrune
