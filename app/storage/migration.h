#pragma once

#include <QCoro/QCoroTask>
#include <functional>
#include <stdexcept>

#include "models/config.h"
#include "models/json_value.h"
#include "models/migration_data.h"
#include "storage/preferences.h"

namespace ostrune {

// Stored settings of the current version that cannot be read.
class LocalDataDamagedError : public std::runtime_error {
public:
    LocalDataDamagedError();
};

// Turns what a current or older version stored into the settings in use, once at start-up.
class Migration {
public:
    static constexpr int currentVersion = Preferences::currentVersion;
    static constexpr const char* damagedText =
        "Local data is damaged. A reset is required to fix this issue.";

    // Takes the converted or unconverted data and gives the settings to use.
    using Handler = std::function<QCoro::Task<Config>(MigrationData)>;
    // Merges the records of converted data into the stores.
    using Writer = std::function<QCoro::Task<void>(MigrationData)>;

    explicit Migration(Preferences& preferences) : _preferences(preferences) {}

    // Given the decoded "config" object (JSON null when there is none): settings of the current
    // version are read as they are; anything older (nothing stored counts as older) goes through
    // the conversion of the oldest form where it applies and then through handler, after which
    // the settings and the current version are stored together. Throws LocalDataDamagedError
    // for current settings that cannot be read; a failure of the conversion, of the handler or
    // of the final write leaves the store as it was, so the next start tries again.
    QCoro::Task<Config> migrationIfNeeded(JsonValue configMap, Handler handler);

    // The version read at the last run; -1 before.
    int lastVersion() const { return _lastVersion; }

    // The handler of the start-up: reads the settings of the data (none gives the default
    // settings) and merges its records with writer. It does not store the settings: the
    // migration does, once the merge has succeeded, so a failed merge keeps the old lists in
    // the stored settings for the next attempt.
    static Handler startupHandler(Writer writer);

private:
    QCoro::Task<Config> _finishDavPassword(Config config, bool saveWhenPassword);

    Preferences& _preferences;
    int _lastVersion = -1;
};

// The process-wide migration, which start-up installs over preferences(); using it before fails.
Migration& migration();
// Installs the process-wide migration (nullptr removes it). The caller keeps ownership.
void setMigration(Migration* migration);

}  // namespace ostrune
