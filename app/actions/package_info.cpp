/*
 * Builds the package information from the version constants compiled into the program.
 */
#include "actions/package_info.h"

#include "version.h"

namespace ostrune {

PackageInfo PackageInfo::ofThisBuild() {
    return PackageInfo{QString::fromLatin1(kAppVersion), QString::fromLatin1(kAppBuildNumber)};
}

}  // namespace ostrune
