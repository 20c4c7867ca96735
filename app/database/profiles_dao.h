#pragma once

// The store of the table "profiles". Callers see only Profile records; single profiles are
// written and deleted through the table operations of Database.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "database/raw_profile.h"
#include "database/selectable.h"
#include "models/profile.h"

namespace ostrune {

class Batch;
class Database;

class ProfilesDao {
public:
    explicit ProfilesDao(Database& database) : _database(database) {}

    // Every profile: placed ones by their order, then the unplaced ones; ties by id.
    Selectable<Profile> query() const;
    // Makes the table hold exactly the list, each profile's order being its position; one batch
    // of its own.
    QCoro::Task<> setAll(QList<Profile> profiles);
    // The same replacement, queued into the caller's batch.
    void setAllWithBatch(Batch& batch, const QList<Profile>& profiles) const;
    // Upserts the companions in one batch; nothing is deleted (the reordering of the list).
    QCoro::Task<> putAll(QList<ProfilesCompanion> companions);
    // Deletes the profile's row with its rule links and custom proxy groups, in one batch. The
    // schema declares those as cascading, but no connection turns foreign keys on, so the
    // cascade is written out here.
    QCoro::Task<> deleteProfile(qint64 profileId);
    // "<id>.yaml" for every profile, in no particular order.
    Selectable<QString> fileNames() const;

private:
    Database& _database;
};

}  // namespace ostrune
