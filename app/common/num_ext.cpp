/*
 * Turns byte counts into a short number and its unit; both traffic forms share one scaling step
 * and differ in how they round the value and space the unit.
 */
#include "common/num_ext.h"

#include <cmath>

namespace ostrune::NumExt {

namespace {

struct Scaled {
    double value;
    QString unit;
};

Scaled scale(double bytes) {
    static const char* const units[] = {"B", "KB", "MB", "GB", "TB"};
    double v = bytes;
    int u = 0;
    // The bound on u keeps the index on the last unit, so 2048 TB stays 2048 in TB.
    while (v >= 1024 && u < 4) {
        v /= 1024;
        ++u;
    }
    return {v, QString::fromLatin1(units[u])};
}

}  // namespace

QString fixed(double value) {
    QString text = QString::number(value, 'f', 1);
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

TrafficShow traffic(double bytes) {
    const Scaled s = scale(bytes);
    return {fixed(s.value), s.unit};
}

TrafficShow shortTraffic(double bytes) {
    const Scaled s = scale(bytes);
    // std::round takes halves away from zero.
    return {QString::number(std::round(s.value), 'f', 0), QStringLiteral(" ") + s.unit};
}

}  // namespace ostrune::NumExt
