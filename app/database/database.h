#pragma once

// The one entry to a database file: its connection, the descriptions of its tables and
// indexes, its stores, batches and custom statements.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/batch.h"
#include "database/connection.h"
#include "database/icon_record.h"
#include "database/icon_records_dao.h"
#include "database/profiles_dao.h"
#include "database/proxy_groups_dao.h"
#include "database/raw_profile.h"
#include "database/raw_profile_rule_link.h"
#include "database/raw_proxy_group.h"
#include "database/raw_rule.h"
#include "database/raw_script.h"
#include "database/rules_dao.h"
#include "database/schema.h"
#include "database/scripts_dao.h"
#include "database/selectable.h"
#include "database/smart_proxy_probe_record.h"
#include "database/smart_proxy_probe_records_dao.h"
#include "database/table.h"
#include "models/migration_data.h"

namespace ostrune {

class Database {
public:
    static constexpr int schemaVersion = schema::version;

    // A database over the given connection; the connection opens at its first statement.
    explicit Database(std::shared_ptr<Connection> connection);
    // A database over the file at path. An untrusted file (one out of a backup archive) gets
    // the restricted connection.
    static std::unique_ptr<Database> atPath(const QString& path, Trust trust = Trust::trusted);
    // A connection to "database.sqlite" in the home directory, opened when its first statement
    // arrives: the process-wide database's.
    static std::shared_ptr<Connection> _openConnection();

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::shared_ptr<Connection>& connection() const { return _connection; }

    // Runs build to queue the statements, then all of them as one transaction. A companion
    // that fails the write check stops it before anything runs.
    QCoro::Task<> batch(std::function<void(Batch&)> build);
    QCoro::Task<> runBatch(Batch batch);

    template <class T>
    Selectable<T> customSelect(std::string sql, std::vector<SqlValue> args, TableSet reads,
                               std::function<T(const RowReader&)> map) const {
        return Selectable<T>(_connection, std::move(sql), std::move(args), reads, std::move(map));
    }
    // A statement of our own; gives the number of rows it changed.
    QCoro::Task<int> customStatement(std::string sql, std::vector<SqlValue> args = {},
                                     TableSet writes = 0);

    // Writes restored or converted data in one transaction. Merging (isOverride false) upserts
    // every record with its own id, position and order key and deletes nothing; the lists whose
    // order keys then collide get fresh keys in their order, so an item can always be moved
    // between two neighbours. Replacing makes the five tables hold exactly the given records,
    // profiles placed by list position and links and groups keyed in list order. Merging five
    // empty lists writes nothing. Icon and probe records are never touched.
    QCoro::Task<> restore(QList<Profile> profiles, QList<Script> scripts, QList<Rule> rules,
                          QList<ProfileRuleLink> links, QList<ProxyGroup> proxyGroups,
                          bool isOverride = false);
    // The same for the lists of migration data (its settings map is not the database's).
    QCoro::Task<> restore(MigrationData data, bool isOverride = false);
    // Replaces the profile's custom proxy groups and custom rules in one transaction; its added
    // and disabled links, the global rules and other profiles' data stay.
    QCoro::Task<> setProfileCustomData(qint64 profileId, QList<ProxyGroup> proxyGroups,
                                       QList<Rule> rules);

    // Closes the connection after the statements issued before; the object is not used after.
    QCoro::Task<> close();

private:
    std::shared_ptr<Connection> _connection;

public:
    Table<ProfilesCompanion, RawProfile> profiles{_connection};
    Table<ScriptsCompanion, RawScript> scripts{_connection};
    Table<RulesCompanion, RawRule> rules{_connection};
    Table<ProfileRuleLinksCompanion, RawProfileRuleLink> profileRuleLinks{_connection};
    Table<ProxyGroupsCompanion, RawProxyGroup> proxyGroups{_connection};
    Table<IconRecordsCompanion, IconRecord> iconRecords{_connection};
    Table<SmartProxyProbeRecordsCompanion, SmartProxyProbeRecord> smartProxyProbeRecords{
        _connection};

    const IndexSpec& idxRuleTarget = schema::idxRuleTarget;
    const IndexSpec& idxProfileSceneOrder = schema::idxProfileSceneOrder;
    const IndexSpec& idxProfileNameOrder = schema::idxProfileNameOrder;
    const IndexSpec& lastAccessedUrl = schema::lastAccessedUrl;
    const IndexSpec& idxProbeProfileCountryTime = schema::idxProbeProfileCountryTime;
    const IndexSpec& idxProbeProfileProxyTime = schema::idxProbeProfileProxyTime;

    // Suggestions of the icon field: the most recently used URLs, at most this many.
    static constexpr qint64 iconRecordsCap = 1000;

    ProfilesDao profilesDao{*this};
    ScriptsDao scriptsDao{*this};
    RulesDao rulesDao{*this};
    ProxyGroupsDao proxyGroupsDao{*this};
    IconRecordsDao iconRecordsDao{*this, iconRecordsCap};
    SmartProxyProbeRecordsDao smartProxyProbeRecordsDao{*this};
};

// The process-wide database, which start-up installs; using it before fails.
Database& database();
// Installs the process-wide database (nullptr removes it). The caller keeps ownership.
void setDatabase(Database* database);

}  // namespace ostrune
