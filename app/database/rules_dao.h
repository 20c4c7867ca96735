#pragma once

// The store of the tables "rules" and "profile_rule_mapping".

#include <QCoro/QCoroTask>

namespace ostrune {

class Database;

class RulesDao {
public:
    explicit RulesDao(Database& database) : _database(database) {}

    // Gives every rule link a fresh order key, reversing the order within each list (the
    // upgrade from version 1 runs the same step inside its transaction).
    QCoro::Task<> resetOrders();

private:
    Database& _database;
};

}  // namespace ostrune
