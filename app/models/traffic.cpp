#include "models/traffic.h"

#include <cmath>

#include "models/record_json.h"

namespace ostrune {

double JsonNumber::read(const Json& json) {
    return readJson<double>(json);
}

Json JsonNumber::write(double value) {
    // 2^63 itself is out of range; below it every whole double converts exactly.
    constexpr double limit = 9223372036854775808.0;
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

}  // namespace ostrune
