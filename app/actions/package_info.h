#pragma once

#include <QString>

namespace ostrune {

// The application's package information.
struct PackageInfo {
    QString version;
    QString buildNumber;

    bool operator==(const PackageInfo&) const = default;

    // The version and build number this build was made with.
    static PackageInfo ofThisBuild();
};

}  // namespace ostrune
