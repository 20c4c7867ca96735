#pragma once

// The store of the table "scripts". Callers see only Script records; single scripts are
// written and deleted through the table operations of Database. The texts live in files.

#include <QList>
#include <QString>

#include "database/selectable.h"
#include "models/script.h"

namespace ostrune {

class Batch;
class Database;

class ScriptsDao {
public:
    explicit ScriptsDao(Database& database) : _database(database) {}

    // Every script, in the table's own order.
    Selectable<Script> query() const;
    // The script with that id, read as one script or none.
    Selectable<Script> get(qint64 id) const;
    // Queues into the caller's batch what makes the table hold exactly the scripts.
    void setAllWithBatch(Batch& batch, const QList<Script>& scripts) const;
    // "<id>.js" for every script.
    Selectable<QString> fileNames() const;

private:
    Database& _database;
};

}  // namespace ostrune
