#pragma once

// Writing and unpacking backup archives. The file work runs on background workers; the database
// work (the snapshot, reading the archive's database, committing rows) is handed in by the
// caller, since the database layer lies above this one.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "models/config.h"
#include "models/json_fwd.h"
#include "models/migration_data.h"

namespace ostrune {

// A restore failure that the caller turns into a text of the user's language.
class RestoreError : public std::runtime_error {
public:
    enum class Kind {
        invalidBackupFile,        // no usable "config.json"
        restoreDirectoryMissing,  // the unpacked folder vanished before it was read
    };
    explicit RestoreError(Kind kind);
    Kind kind() const { return _kind; }

private:
    Kind _kind;
};

// Writes a consistent copy of the live database into target, an empty private file. The
// database layer provides it (snapshotOf).
using DatabaseSnapshot = std::function<QCoro::Task<>(QString target)>;

// Writes a new archive into a fresh private temporary file and gives its path; the caller owns
// that file from then on. Entries: "database.sqlite" (the snapshot), "config.json" (settings,
// without any WebDAV password), and the files of the profiles and scripts folders whose names
// are in fileNames. A failure removes everything the job wrote.
QCoro::Task<QString> backupTask(Json settings, QStringList fileNames, DatabaseSnapshot snapshot);

// Reads the profiles, scripts, rules, rule links and proxy groups of the database file at path,
// a file out of an archive, which the database layer opens as untrusted (readBackupDatabase).
// configMap stays empty.
using BackupDatabaseReader = std::function<QCoro::Task<MigrationData>(QString path)>;

// Converts settings of the oldest form, reading old profile files below sourceRoot and writing
// the converted profile and script files below targetRoot. Runs on the restore's worker.
using OldSettingsConverter = std::function<MigrationData(
    const Json& settings, const QString& sourceRoot, const QString& targetRoot)>;

// The conversion of the oldest settings form, with the scripts' update time taken now.
OldSettingsConverter oldSettingsConverter();

struct FileMove {
    QString from;
    QString to;
    bool operator==(const FileMove&) const = default;
};

// All that a backup archive brings, read and checked; nothing of the home folder touched yet.
struct RestoredBackup {
    MigrationData data;
    // The profile and script files to put in place once the rows are stored.
    QList<FileMove> files;
    // Where the files converted from the oldest form wait; "" when none.
    QString stagingDir;
};

// Unpacks "<home>/backup.zip" into "<home>/restore" through the strict archive reader (a folder
// left there by an interrupted restore is removed first), reads "config.json" and the archive's
// database, and lists the files to put in place. Settings of the oldest form (no "version" or
// version 0) go through convert instead. Fails with RestoreError::invalidBackupFile when
// "config.json" is missing or is not an object. readDatabase is needed only when the archive holds
// a database; an empty convert stands for oldSettingsConverter().
QCoro::Task<RestoredBackup> restoreTask(BackupDatabaseReader readDatabase,
                                        OldSettingsConverter convert = {});

// Copies every existing source to "<target>.restoring"; gives those moves. On a failure the
// copies made so far are removed and home is as it was.
QCoro::Task<QList<FileMove>> stageRestoredFiles(QList<FileMove> files);
// Renames every staged copy over its target; all are tried, the first failure is raised.
QCoro::Task<> installStagedFiles(QList<FileMove> staged);
QCoro::Task<> removeStagedFiles(QList<FileMove> staged);

// Removes the restore folder and the staging folder, without following links.
QCoro::Task<> discardRestore(QString stagingDir);

struct RestoreSteps {
    BackupDatabaseReader readDatabase;        // needed when the archive holds a database
    OldSettingsConverter convertOldSettings;  // empty: oldSettingsConverter()
    // Writes the five lists into the live database in one batch.
    std::function<QCoro::Task<>(MigrationData)> commitRows;
    // Sets the restored settings; empty when only the profiles are restored.
    std::function<void(const Config&)> applySettings;
};

// A whole restore, ordered so that a failure leaves the old data whole: everything is read and
// checked first (the settings too), then the rows are committed, then the files put in place,
// then the settings applied. The restore folder is removed at the end in every case.
QCoro::Task<MigrationData> restoreBackup(RestoreSteps steps);

}  // namespace ostrune
