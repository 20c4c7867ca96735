#pragma once

#include <QString>
#include <string_view>

namespace ostrune {

// Where the core keeps a downloaded provider of a profile: "<profiles>/providers/<profile id>/
// <kind>/<MD5 of the URL>", one file per URL, whatever path the profile itself named.
// kind is "proxies" or "rules".
std::string providerPath(const QString& profilesPath, qint64 profileId, std::string_view kind,
                         std::string_view url);

}  // namespace ostrune
