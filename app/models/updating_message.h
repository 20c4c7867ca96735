#pragma once

#include <QString>
#include <tuple>

#include "models/record.h"

namespace ostrune {

// One failure of a batch update of providers or profiles; the views show them together.
struct UpdatingMessage {
    // The provider's name, or the profile's shown label.
    QString label;
    QString message;

    bool operator==(const UpdatingMessage&) const = default;
    OSTRUNE_RECORD(UpdatingMessage);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(label), OSTRUNE_FIELD(message)};
    }
};

}  // namespace ostrune
