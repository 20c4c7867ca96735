#pragma once

// The store of the table "proxy_groups": the custom proxy groups of each profile, ordered
// within their profile by a fractional order key.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <optional>

#include "database/selectable.h"
#include "models/proxy_group.h"

namespace ostrune {

class Batch;
class Database;

class ProxyGroupsDao {
public:
    explicit ProxyGroupsDao(Database& database) : _database(database) {}

    // The profile's groups by order key, groups without a key last.
    Selectable<ProxyGroup> query(qint64 profileId) const;
    Selectable<qint64> count(qint64 profileId) const;

    // Queues into the caller's batch the replacement of the profile's groups (of every
    // profile's when none is given) by the list: the old ones deleted first, then each group
    // written with a fresh key that follows its place in the list. A group keeps its own
    // profile id; only one without gets the given one.
    void setAllWithBatch(std::optional<qint64> profileId, Batch& batch,
                         const QList<ProxyGroup>& groups) const;

    // Writes the whole group with that order key (the profile id serving only a group without
    // one of its own).
    QCoro::Task<> order(qint64 profileId, QString order, ProxyGroup group);

    // Replaces the member oldName by newName in the member lists of the profile's groups. Each
    // list is read, renamed element by element and written back, all in one transaction, so a
    // name holding a quote or a backslash renames like any other and other names stay whole.
    // Watchers learn of it with the next write to the table (the group under its new name).
    QCoro::Task<> renameProxies(qint64 profileId, QString newName, QString oldName);

private:
    Database& _database;
};

}  // namespace ostrune
