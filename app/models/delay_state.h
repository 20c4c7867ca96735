#pragma once

#include <tuple>

#include "models/record.h"

namespace ostrune {

// The sort key of one proxy when proxies are sorted by latency.
struct DelayState {
    // Milliseconds when positive; 0 without a result (untested or testing); negative on failure.
    qint64 delay = 0;
    // True for every proxy with a name; false only for the empty name.
    bool group = false;

    bool operator==(const DelayState&) const = default;
    OSTRUNE_RECORD(DelayState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(delay), OSTRUNE_FIELD(group)};
    }
};

namespace DelayStateExt {
// Negative, 0 or positive: reachable proxies first (fastest first), then those without a
// result, then failures (most negative first); on equal delays a set group flag goes first.
int compareTo(const DelayState& a, const DelayState& b);
}  // namespace DelayStateExt

}  // namespace ostrune
