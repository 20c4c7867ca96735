#pragma once

// A database file in a temporary home for the store tests, small record builders, and what the
// file holds read back with plain SQL.

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/indexing.h"
#include "database/database.h"
#include "database/row_mapping.h"
#include "db_test_support.h"
#include "run_task.h"
#include "temp_home.h"

namespace ostrune::test {

using Rows = std::vector<std::string>;

inline Profile makeProfile(qint64 id, const QString& label, std::optional<qint64> order = {}) {
    Profile profile;
    profile.id = id;
    profile.label = label;
    profile.url = QStringLiteral("https://example.com/%1").arg(id);
    profile.order = order;
    return profile;
}

inline Script makeScript(qint64 id, const QString& label) {
    return Script{id, label, QDateTime::fromSecsSinceEpoch(1700000000 + id)};
}

inline Rule makeRule(qint64 id, const QString& content, std::optional<QString> order = {},
                     const QString& target = QStringLiteral("DIRECT")) {
    Rule rule;
    rule.id = id;
    rule.ruleAction = RuleAction::DOMAIN;
    rule.content = content;
    rule.ruleTarget = target;
    rule.order = std::move(order);
    return rule;
}

inline ProxyGroup makeGroup(qint64 id, const QString& name, std::optional<qint64> profileId = {},
                            std::optional<QList<QString>> proxies = {},
                            std::optional<QString> order = {}) {
    ProxyGroup group;
    group.id = id;
    group.name = name;
    group.profileId = profileId;
    group.proxies = std::move(proxies);
    group.order = std::move(order);
    return group;
}

// Field projections of listed records, for compact expectations.
template <class T, class F>
auto project(const QList<T>& items, F field) {
    std::vector<std::remove_cvref_t<decltype(field(items.first()))>> out;
    for (const T& item : items)
        out.push_back(field(item));
    return out;
}

inline std::vector<qint64> ids(const QList<Rule>& rules) {
    return project(rules, [](const Rule& r) { return r.id; });
}

struct StoreTest : ::testing::Test {
    TempHome home;
    QString path = home.file(QStringLiteral("database.sqlite"));
    std::unique_ptr<Database> db = Database::atPath(path);

    ~StoreTest() override { runTask(db->close()); }

    // Creates the file with its schema (the first statement opens it).
    void open() { runTask(db->profiles.count().getSingle()); }
    // Closes the connection and opens a fresh one on the same file.
    void reopen() {
        runTask(db->close());
        db = Database::atPath(path);
    }
    Rows rows(const std::string& sql) const { return rowsOf(path, sql); }
    void exec(const std::string& sql) const { execRaw(path, sql); }

    template <class T>
    QList<T> get(const Selectable<T>& query) {
        return runTask(query.get());
    }
};

}  // namespace ostrune::test
