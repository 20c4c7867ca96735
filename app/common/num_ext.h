#pragma once

#include <QString>

#include "common/traffic_show.h"

namespace ostrune::NumExt {

// One decimal, then trailing zeros and a trailing point dropped: 12.0 -> "12", 12.34 -> "12.3".
QString fixed(double value);
// A byte count in steps of 1024 up to TB, with at most one decimal: 1536 -> 1.5 KB.
TrafficShow traffic(double bytes);
// The same unit, the value rounded to a whole number, the unit with a leading blank: "2", " KB".
TrafficShow shortTraffic(double bytes);

}  // namespace ostrune::NumExt
