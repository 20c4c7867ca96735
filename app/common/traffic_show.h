#pragma once

#include <QString>

namespace ostrune {

// A byte count formatted for display: the number text and its unit ("B" .. "TB"; the short
// form puts a blank before the unit).
struct TrafficShow {
    QString value;
    QString unit;
    bool operator==(const TrafficShow&) const = default;
};

namespace TrafficShowExt {
// value directly followed by unit: "1.5KB".
inline QString show(const TrafficShow& t) {
    return t.value + t.unit;
}
}  // namespace TrafficShowExt

}  // namespace ostrune
