#pragma once

// What a backup does to a database: the consistent copy of the live file that goes into an
// archive, and the reading of such a copy out of an archive. The backup jobs take both as
// functions, so they need nothing of this layer.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>

#include "models/migration_data.h"

namespace ostrune {

class Connection;

// Writes a consistent copy of the database on connection into target, an empty private file.
// The copy is taken on the connection itself (VACUUM INTO), between two of its statements, so it
// never sees half of a write.
std::function<QCoro::Task<>(QString target)> snapshotOf(std::shared_ptr<Connection> connection);

// Opens the file at path, a file out of an archive, as an untrusted database (upgrading an older
// schema in place) and reads every profile (in list order, through the profiles store), script,
// rule, rule link and proxy group. configMap stays empty.
QCoro::Task<MigrationData> readBackupDatabase(QString path);

}  // namespace ostrune
