#pragma once

namespace ostrune {

// How close counts as arrived: distances, times (s) and velocities (per s) within these are zero.
struct Tolerance {
    double distance = 1e-3;
    double time = 1e-3;
    double velocity = 1e-3;
};

// A motion as a function of time in seconds since its start.
class Simulation {
public:
    explicit Simulation(Tolerance tolerance = {}) : _tolerance(tolerance) {}
    virtual ~Simulation() = default;

    virtual double x(double time) const = 0;
    virtual double dx(double time) const = 0;
    virtual bool isDone(double time) const = 0;

    const Tolerance& tolerance() const { return _tolerance; }

private:
    Tolerance _tolerance;
};

inline bool nearEqual(double a, double b, double epsilon) {
    return (a > b - epsilon && a < b + epsilon) || a == b;
}

}  // namespace ostrune
