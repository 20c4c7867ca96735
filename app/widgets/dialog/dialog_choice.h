#pragma once

#include <optional>

namespace ostrune {

// How a choice dialog was closed: dismissed without a choice, or with a value (none for the
// absent option).
template <typename T>
struct DialogChoice {
    bool dismissed = false;
    std::optional<T> value;

    bool operator==(const DialogChoice&) const = default;
};

}  // namespace ostrune
