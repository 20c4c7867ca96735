#pragma once

// Where an uploaded provider file may be written. The path comes from the profile through the
// core, so it is resolved as the core resolves it and checked against what the application
// keeps in its home folder before anything is written there.

#include <QString>
#include <optional>

namespace ostrune {

class AppPath;

// The file to write for the provider's path: relative paths under the home folder, links
// followed (for a file not there yet, through its nearest existing folder). None when it lies
// outside the home folder or on something the application keeps there: its database, settings,
// configuration, lock, backup and geo-data files, and the profiles (all but the downloaded
// providers), scripts and restore folders.
std::optional<QString> sideLoadTarget(const QString& providerPath, const AppPath& paths);

}  // namespace ostrune
