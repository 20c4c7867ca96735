#pragma once

// The store of the tables "rules" and "profile_rule_mapping".

#include <QCoro/QCoroTask>
#include <QList>

#include "models/rule.h"

namespace ostrune {

class Batch;
class Database;

class RulesDao {
public:
    explicit RulesDao(Database& database) : _database(database) {}

    // Gives every rule link a fresh order key, reversing the order within each list (the
    // upgrade from version 1 runs the same step inside its transaction).
    QCoro::Task<> resetOrders();

    // Queues a write of every rule's row into the caller's batch: an insert, or an update of
    // all its columns when the id exists. Links are left alone.
    void putRulesWithBatch(Batch& batch, const QList<Rule>& rules) const;

private:
    Database& _database;
};

}  // namespace ostrune
