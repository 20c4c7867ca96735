#pragma once

#include <QString>
#include <tuple>

#include "models/record.h"

namespace ostrune {

// Body of initClash; sent only.
struct InitParams {
    // Where the core keeps its files and finds the geo databases.
    QString homeDir;
    // The major version of macOS.
    qint64 version = 0;

    bool operator==(const InitParams&) const = default;
    OSTRUNE_RECORD(InitParams);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(homeDir).key("home-dir"), OSTRUNE_FIELD(version)};
    }
    Json toJson() const;
};

}  // namespace ostrune
