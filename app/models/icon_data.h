#pragma once

#include <QString>
#include <tuple>

#include "models/record.h"

namespace ostrune {

// An icon by name; the widgets layer turns the name into the glyph it draws.
struct IconData {
    QString name;

    bool operator==(const IconData&) const = default;
    OSTRUNE_RECORD(IconData);
    static constexpr auto fields() { return std::tuple{OSTRUNE_FIELD(name)}; }
};

}  // namespace ostrune
