#pragma once

namespace ostrune {

// One input point of a chart.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

}  // namespace ostrune
