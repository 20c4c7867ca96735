#pragma once

// The store of the table "smart_proxy_probe_records": one row per probe of a proxy node, kept
// so that the smart proxy engine's scores can draw on earlier runs.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include "database/smart_proxy_probe_record.h"

namespace ostrune {

class Database;

class SmartProxyProbeRecordsDao {
public:
    // The most rows queryWindow gives.
    static constexpr qint64 windowLimit = 500;

    explicit SmartProxyProbeRecordsDao(Database& database) : _database(database) {}

    // Inserts the probe; gives the number the database gave it.
    QCoro::Task<qint64> put(SmartProxyProbeRecordsCompanion companion);
    // Deletes the probes made before time (compared in whole seconds, as stored); gives their
    // number.
    QCoro::Task<int> deleteBefore(QDateTime time);
    // The profile's probes of nodes of that country made at or after start, newest first, at
    // most windowLimit of them.
    QCoro::Task<QList<SmartProxyProbeRecord>> queryWindow(QString profileId, QString countryCode,
                                                          QDateTime start);

private:
    Database& _database;
};

}  // namespace ostrune
