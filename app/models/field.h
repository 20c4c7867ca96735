#pragma once

#include <QString>
#include <optional>
#include <tuple>

#include "models/callback.h"
#include "models/record.h"

namespace ostrune {

// A labelled value that an add-or-edit dialog lets the user change.
struct Field {
    QString label;
    // The initial value; "" for a new entry.
    QString value;
    // Gives the error text to show for a typed value, or nothing when it is acceptable.
    Callback<std::optional<QString>(const QString&)> validator;

    bool operator==(const Field&) const = default;
    OSTRUNE_RECORD(Field);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(label), OSTRUNE_FIELD(value), OSTRUNE_FIELD(validator)};
    }
};

}  // namespace ostrune
