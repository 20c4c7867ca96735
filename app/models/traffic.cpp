/*
 * Turns traffic figures into JSON numbers and display text. The codec decides for each value
 * whether it is written whole or real; the tray title uses the short number form, the other texts
 * the long one.
 */
#include "models/traffic.h"

#include <cmath>

#include "common/num_ext.h"
#include "models/record_json.h"

namespace ostrune {

double JsonNumber::read(const Json& json) {
    return readJson<double>(json);
}

Json JsonNumber::write(double value) {
    // 2^63 itself is out of range; below it every whole double converts exactly.
    constexpr double limit = 9223372036854775808.0;
    // The range test must come before the cast, which is undefined for a double outside the 64-bit
    // range. 1536.0 passes and is written as 1536, while 0.5 fails the first test and stays real.
    // NaN equals nothing, itself included, and infinity fails the range, so both skip the cast.
    if (std::trunc(value) == value && value >= -limit && value < limit)
        return static_cast<std::int64_t>(value);
    return value;
}

Json Traffic::toJson() const {
    return recordToJson(*this);
}

Traffic Traffic::fromJson(const Json& json) {
    return recordFromJson<Traffic>(json);
}

namespace TrafficExt {

namespace {

QString longForm(double bytes) {
    return TrafficShowExt::show(NumExt::traffic(bytes));
}

QString shortForm(double bytes) {
    return TrafficShowExt::show(NumExt::shortTraffic(bytes));
}

}  // namespace

double speed(const Traffic& traffic) {
    return traffic.up + traffic.down;
}

QString speedText(const Traffic& traffic) {
    return QStringLiteral("↑ ") + longForm(traffic.up) + QStringLiteral("/s   ↓ ") +
           longForm(traffic.down) + QStringLiteral("/s");
}

QString desc(const Traffic& traffic) {
    return longForm(traffic.up) + QStringLiteral(" ↑ ") + longForm(traffic.down) +
           QStringLiteral(" ↓");
}

QString trayTitle(const Traffic& traffic) {
    return shortForm(traffic.up) + QStringLiteral("/s \n ") + shortForm(traffic.down) +
           QStringLiteral("/s");
}

}  // namespace TrafficExt

}  // namespace ostrune
