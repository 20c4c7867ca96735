/*
 * Solves the damped spring equation once, in the constructor, and afterwards evaluates the
 * solution directly for whatever time is asked. No state changes between calls, so times may come
 * in any order and frames may be skipped. The constructor picks the form and its constants;
 * displacement and rate must use the same form, since one is the derivative of the other.
 */
#include "theme/motion/spring_simulation.h"

#include <cmath>

namespace ostrune {

SpringSimulation::SpringSimulation(SpringDescription spring, double start, double end,
                                   double velocity, Tolerance tolerance)
    : Simulation(tolerance), _end(end) {
    // The solution is measured from the end, so 0 to 1 starts at -1 and decays to 0; x adds the
    // end back.
    const double distance = start - end;
    const double m = spring.mass;
    const double c = spring.damping;
    const double k = spring.stiffness;
    // The sign of the discriminant picks the form. The thumb spring gives about 0.0014, just
    // overdamped; the drop spring gives 100 - 400 = -300, underdamped. The mass must not be 0, as
    // each form divides by it.
    const double cmk = c * c - 4 * m * k;
    if (cmk == 0.0) {
        _kind = Kind::critical;
        _r = -c / (2 * m);
        _c1 = distance;
        // Chosen so that rate(0), which is _r * _c1 + _c2, equals the given velocity.
        _c2 = velocity - _r * distance;
    } else if (cmk > 0.0) {
        _kind = Kind::overdamped;
        _r = (-c - std::sqrt(cmk)) / (2 * m);
        _r2 = (-c + std::sqrt(cmk)) / (2 * m);
        // Solves _c1 + _c2 = distance together with _r * _c1 + _r2 * _c2 = velocity.
        _c2 = (velocity - _r * distance) / (_r2 - _r);
        _c1 = distance - _c2;
    } else {
        _kind = Kind::underdamped;
        _w = std::sqrt(4 * m * k - c * c) / (2 * m);
        _r = -c / (2 * m);
        _c1 = distance;
        _c2 = (velocity - _r * distance) / _w;
    }
}

double SpringSimulation::displacement(double t) const {
    switch (_kind) {
        case Kind::critical:
            return (_c1 + _c2 * t) * std::exp(_r * t);
        case Kind::overdamped:
            return _c1 * std::exp(_r * t) + _c2 * std::exp(_r2 * t);
        case Kind::underdamped:
            return std::exp(_r * t) * (_c1 * std::cos(_w * t) + _c2 * std::sin(_w * t));
    }
    return 0.0;
}

double SpringSimulation::rate(double t) const {
    switch (_kind) {
        case Kind::critical: {
            const double p = std::exp(_r * t);
            return _r * (_c1 + _c2 * t) * p + _c2 * p;
        }
        case Kind::overdamped:
            return _c1 * _r * std::exp(_r * t) + _c2 * _r2 * std::exp(_r2 * t);
        case Kind::underdamped: {
            const double p = std::exp(_r * t);
            const double cosine = std::cos(_w * t);
            const double sine = std::sin(_w * t);
            return p * (_c2 * _w * cosine - _c1 * _w * sine) + _r * p * (_c2 * sine + _c1 * cosine);
        }
    }
    return 0.0;
}

double SpringSimulation::x(double time) const {
    return _end + displacement(time);
}

double SpringSimulation::dx(double time) const {
    return rate(time);
}

bool SpringSimulation::isDone(double time) const {
    // Both tests are needed: an underdamped spring crosses its end at speed, where the distance
    // alone would count as arrived.
    return nearEqual(x(time), _end, tolerance().distance) &&
           nearEqual(dx(time), 0.0, tolerance().velocity);
}

SpringSimulation thumbSpringSimulation() {
    return SpringSimulation({.mass = 1.0, .stiffness = 503.551, .damping = 44.8799}, 0.0, 1.0, 0.0);
}

SpringSimulation dropSpringSimulation() {
    return SpringSimulation({.mass = 1.0, .stiffness = 100.0, .damping = 10.0}, 0.0, 1.0, 0.0,
                            {.distance = 0.5, .time = 0.001, .velocity = 0.01});
}

}  // namespace ostrune
