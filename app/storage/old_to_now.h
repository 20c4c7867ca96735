#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <stdexcept>

#include "models/json_fwd.h"
#include "models/json_value.h"
#include "models/migration_data.h"

namespace ostrune {

// Settings of the oldest stored form that cannot be converted: a value of an unexpected type,
// or an id that cannot name a file.
class OldSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Converts the settings map of the oldest stored form (settings under older key names; scripts,
// rules and profiles as lists with text ids) into today's records: the map with the new key
// names beside the old ones, the scripts, rules, profiles and rule links. Script texts are
// written to "<targetRoot>/scripts/<id>.js" and the profile files are copied from
// "<sourceRoot>/profiles/<old id>.yaml" to "<targetRoot>/profiles/<id>.yaml". now is the
// scripts' update time. Blocks: run it on a worker. Throws OldSettingsError, JsonReadError,
// std::invalid_argument (an unreadable rule line) or FileError; files written so far stay.
//
// The new ids are derived from the map rather than drawn, so converting the same map again (after
// a crash before the stored version was set, or a backup restored twice) gives the same ids and
// the merge into the stores overwrites instead of duplicating. Applied to its own result, the
// conversion leaves the settings as they are.
MigrationData _oldToNowTask(const Json& map, const QString& sourceRoot, const QString& targetRoot,
                            const QDateTime& now);

// The conversion on a worker, with the home directory as source and target.
QCoro::Task<MigrationData> oldToNowTask(JsonValue map);

}  // namespace ostrune
