#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "theme/motion/curve.h"

namespace ostrune {

// Weighted so that t = 0 and t = 1 give a and b exactly: a transition at rest is the identity.
inline double lerpValue(double a, double b, double t) {
    return a * (1.0 - t) + b * t;
}
inline QPointF lerpValue(const QPointF& a, const QPointF& b, double t) {
    return a * (1.0 - t) + b * t;
}
inline QSizeF lerpValue(const QSizeF& a, const QSizeF& b, double t) {
    return a * (1.0 - t) + b * t;
}
// Edge by edge, so a rectangle can grow from any side.
QRectF lerpValue(const QRectF& a, const QRectF& b, double t);
// Channel by channel in ARGB, each rounded and held to 0..255.
QColor lerpValue(const QColor& a, const QColor& b, double t);

// A value between begin and end; with a curve, the progress goes through it first.
template <typename T>
class Tween {
public:
    Tween(T begin, T end, CurvePtr curve = nullptr)
        : _begin(std::move(begin)), _end(std::move(end)), _curve(std::move(curve)) {}

    const T& begin() const { return _begin; }
    const T& end() const { return _end; }

    T transform(double t) const {
        if (_curve)
            t = _curve->transform(t);
        if (t == 0.0)
            return _begin;
        if (t == 1.0)
            return _end;
        return lerpValue(_begin, _end, t);
    }

private:
    T _begin;
    T _end;
    CurvePtr _curve;
};

}  // namespace ostrune
