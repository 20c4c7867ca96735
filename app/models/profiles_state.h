#pragma once

#include <QList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "models/profile.h"
#include "models/record.h"

namespace ostrune {

// The profiles page's inputs.
struct ProfilesState {
    // All profiles in stored order.
    QList<Profile> profiles;
    std::optional<qint64> currentProfileId;
    // Card columns.
    qint64 columns = 1;

    bool operator==(const ProfilesState&) const = default;
    OSTRUNE_RECORD(ProfilesState);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(profiles), OSTRUNE_FIELD(currentProfileId),
                          OSTRUNE_FIELD(columns)};
    }

    // The whole number of 280-wide cards that fit, at least 1.
    static qint64 columnsFor(double contentWidth) {
        return std::max<qint64>(1, static_cast<qint64>(std::floor(contentWidth / 280)));
    }
};

}  // namespace ostrune
