#pragma once

#include "theme/motion/simulation.h"

namespace ostrune {

struct SpringDescription {
    double mass = 1.0;
    double stiffness = 100.0;
    double damping = 10.0;
};

// A damped spring pulling from start towards end, starting with the given velocity. The closed
// form depends on the damping: critical, over- or under-damped. Done once both the distance to
// the end and the velocity are within the tolerance.
class SpringSimulation final : public Simulation {
public:
    SpringSimulation(SpringDescription spring, double start, double end, double velocity,
                     Tolerance tolerance = {});

    double x(double time) const override;
    double dx(double time) const override;
    bool isDone(double time) const override;

    double end() const { return _end; }

private:
    enum class Kind { critical, overdamped, underdamped };
    // Displacement from the end and its rate.
    double displacement(double t) const;
    double rate(double t) const;

    double _end;
    Kind _kind;
    // critical: (c1 + c2 t) e^(r t); overdamped: c1 e^(r t) + c2 e^(r2 t);
    // underdamped: e^(r t) (c1 cos(w t) + c2 sin(w t)).
    double _r = 0, _r2 = 0, _w = 0, _c1 = 0, _c2 = 0;
};

// The segmented tab bar's thumb spring: 0 to 1 from rest, mass 1, stiffness 503.551,
// damping 44.8799, standard tolerance.
SpringSimulation thumbSpringSimulation();
// The editable grid's drop spring: 0 to 1 from rest, mass 1, stiffness 100, damping 10; done
// within 0.5 of the end and below 0.01 velocity.
SpringSimulation dropSpringSimulation();

}  // namespace ostrune
