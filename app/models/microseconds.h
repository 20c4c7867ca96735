#pragma once

#include <QString>
#include <chrono>

#include "models/json_fwd.h"

namespace ostrune {

// A duration field of a record: a std::chrono::microseconds with the record text form
// ("24:00:00.000000"), hash and JSON form (the whole number of microseconds).
struct Microseconds : std::chrono::microseconds {
    using std::chrono::microseconds::duration;
    constexpr Microseconds() = default;
    constexpr Microseconds(std::chrono::microseconds span) : std::chrono::microseconds(span) {}

    QString toString() const;
    Json toJson() const;
    // A JSON number; a fraction is truncated.
    static Microseconds fromJson(const Json& json);
};

size_t qHash(const Microseconds& value, size_t seed) noexcept;

}  // namespace ostrune
