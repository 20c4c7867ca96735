#pragma once

// Logarithms and exponentials from tables and short series, for a solve that checks how far its
// answers may lie from std::pow's. A power quickExp(k * quickLog(x)) with |k log x| < 100 is
// within 1e-13 (relative) of std::pow(x, k).

namespace ostrune::color {

// The natural logarithm of a normal positive x (the caller makes sure).
double quickLog(double x);
// e^y for |y| < 700 (the caller makes sure).
double quickExp(double y);

}  // namespace ostrune::color
