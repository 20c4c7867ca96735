#pragma once

#include <QDateTime>

#include "models/json_fwd.h"

namespace ostrune {

// Field codec for date-times that travel as ISO-8601 text ("2025-03-04T05:06:07.000"; the
// core's "2025-03-04T05:06:07.123456789+08:00" reads to the millisecond). A value that is not a
// text, or not a date-time, fails the read.
struct IsoDateTime {
    static QDateTime read(const Json& json);
    static Json write(const QDateTime& value);
};

}  // namespace ostrune
