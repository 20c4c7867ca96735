#pragma once

#include <QString>
#include <optional>
#include <tuple>

#include "models/record.h"

namespace ostrune {

// The result of one latency test of one proxy.
struct Delay {
    QString name;
    // The test URL used.
    QString url;
    // Absent: never tested; 0: a test is running; negative: failed or timed out; positive: the
    // latency in milliseconds.
    std::optional<qint64> value;

    bool operator==(const Delay&) const = default;
    OSTRUNE_RECORD(Delay);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(name).required(), OSTRUNE_FIELD(url).required(),
                          OSTRUNE_FIELD(value)};
    }
    Json toJson() const;
    static Delay fromJson(const Json& json);
};

}  // namespace ostrune
