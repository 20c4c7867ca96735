#pragma once

// The store of the table "icon_records": the icon URLs used lately, at most cap of them, which
// the icon field of the custom group editor offers as suggestions.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include "database/icon_record.h"

namespace ostrune {

class Database;

class IconRecordsDao {
public:
    IconRecordsDao(Database& database, qint64 cap) : _database(database), _cap(cap) {}

    qint64 cap() const { return _cap; }

    // Records the URL with the current time unless it is recorded already; a recorded URL
    // keeps its time, so showing an icon does not make it recent.
    QCoro::Task<> putIfAbsent(QString url);
    // Records the URL, or moves its time to now, and trims the table to the cap, dropping the
    // least recently used; all in one transaction.
    QCoro::Task<> put(QString url);
    // The URLs that contain text (SQL LIKE: ASCII letters in either case, "%" and "_" as
    // wildcards), most recently used first.
    QCoro::Task<QList<IconRecord>> query(QString text);

private:
    Database& _database;
    qint64 _cap;
};

}  // namespace ostrune
