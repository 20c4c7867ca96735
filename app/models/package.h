#pragma once

#include <QString>
#include <tuple>

#include "models/record.h"

namespace ostrune {

// An installed application, the unit of per-application access control on other platforms.
// Nothing on this platform makes one; the runtime state's list of them stays empty.
struct Package {
    QString packageName;
    QString label;

    bool operator==(const Package&) const = default;
    OSTRUNE_RECORD(Package);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(packageName), OSTRUNE_FIELD(label)};
    }
};

}  // namespace ostrune
