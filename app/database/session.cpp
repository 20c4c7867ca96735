#include "database/session.h"

#include <sqlite3.h>

#include "common/library_text.h"
#include "database/schema_upgrade.h"

namespace ostrune {

namespace {

QString sqlText(std::string_view sql) {
    return QString::fromUtf8(sql.data(), static_cast<qsizetype>(sql.size()));
}

}  // namespace

Session::~Session() {
    close();
}

void Session::fail(std::string_view sql, int code) {
    const int extended = _db ? sqlite3_extended_errcode(_db) : code;
    const QString reason =
        _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QString::fromUtf8(sqlite3_errstr(code));
    QString message = reason + QStringLiteral(" (code %1)").arg(extended);
    if (!sql.empty())
        message += QStringLiteral(" while running: ") + sqlText(sql);
    throw DatabaseError(message, code & 0xff, extended);
}

sqlite3_stmt* Session::prepare(std::string_view sql) {
    if (!_db)
        throw DatabaseError(QStringLiteral("The database is not open"));
    std::string key(sql);
    if (const auto it = _statements.find(key); it != _statements.end())
        return it->second;
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(_db, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &statement, &tail);
    if (rc != SQLITE_OK)
        fail(sql, rc);
    if (!statement)
        throw DatabaseError(QStringLiteral("Empty statement: ") + sqlText(sql));
    // One statement per text: a second one would be silently dropped.
    if (tail && tail != sql.data() + sql.size()) {
        for (const char* p = tail; p != sql.data() + sql.size(); ++p) {
            if (*p != ' ' && *p != '\n' && *p != '\t' && *p != ';') {
                sqlite3_finalize(statement);
                throw DatabaseError(QStringLiteral("More than one statement in: ") + sqlText(sql));
            }
        }
    }
    _statements.emplace(std::move(key), statement);
    return statement;
}

void Session::bind(sqlite3_stmt* statement, std::span<const SqlValue> args, std::string_view sql) {
    if (static_cast<int>(args.size()) != sqlite3_bind_parameter_count(statement))
        throw DatabaseError(QStringLiteral("%1 values given for %2 parameters in: %3")
                                .arg(args.size())
                                .arg(sqlite3_bind_parameter_count(statement))
                                .arg(sqlText(sql)));
    int index = 1;
    for (const SqlValue& value : args) {
        int rc = SQLITE_OK;
        if (const auto* number = std::get_if<qint64>(&value)) {
            rc = sqlite3_bind_int64(statement, index, *number);
        } else if (const auto* text = std::get_if<QString>(&value)) {
            // As UTF-8: SQLite takes a leading U+FEFF of UTF-16 text for a byte-order mark and
            // drops it, and a name that begins with one is another name.
            const QByteArray utf8 = text->toUtf8();
            rc = sqlite3_bind_text(statement, index, utf8.constData(),
                                   static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        } else if (const auto* real = std::get_if<double>(&value)) {
            rc = sqlite3_bind_double(statement, index, *real);
        } else if (const auto* blob = std::get_if<QByteArray>(&value)) {
            rc = sqlite3_bind_blob(statement, index, blob->constData(),
                                   static_cast<int>(blob->size()), SQLITE_STATIC);
        } else {
            rc = sqlite3_bind_null(statement, index);
        }
        if (rc != SQLITE_OK)
            fail(sql, rc);
        ++index;
    }
}

int Session::stepToEnd(sqlite3_stmt* statement, std::string_view sql) {
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        sqlite3_reset(statement);
        fail(sql, rc);
    }
    sqlite3_reset(statement);
    return sqlite3_changes(_db);
}

int Session::execute(std::string_view sql, std::span<const SqlValue> args) {
    sqlite3_stmt* statement = prepare(sql);
    bind(statement, args, sql);
    return stepToEnd(statement, sql);
}

void Session::query(std::string_view sql, std::span<const SqlValue> args,
                    const std::function<void(const RowReader&)>& onRow) {
    sqlite3_stmt* statement = prepare(sql);
    bind(statement, args, sql);
    RowReader reader(statement);
    int rc;
    try {
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            onRow(reader);
    } catch (...) {
        sqlite3_reset(statement);
        throw;
    }
    if (rc != SQLITE_DONE) {
        sqlite3_reset(statement);
        fail(sql, rc);
    }
    sqlite3_reset(statement);
}

qint64 Session::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(_db);
}

int Session::changes() const {
    return sqlite3_changes(_db);
}

bool Session::inTransaction() const {
    return _db && sqlite3_get_autocommit(_db) == 0;
}

int Session::userVersion() {
    int version = 0;
    query("PRAGMA user_version", {}, [&](const RowReader& row) {
        version = static_cast<int>(SqlAdapter<qint64>::fromSql(row.value(0)));
    });
    return version;
}

void Session::begin() {
    execute("BEGIN");
}

void Session::commit() {
    execute("COMMIT");
}

void Session::rollback() {
    // A failed statement may have rolled the transaction back already.
    if (inTransaction())
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Session::runBatch(const Batch& batch) {
    if (batch.isEmpty())
        return;
    transaction([&] {
        const std::string* lastText = nullptr;
        sqlite3_stmt* statement = nullptr;
        const auto& values = batch.values();
        for (const Batch::Entry& entry : batch.entries()) {
            const std::string& sql = *entry.sql;
            if (&sql != lastText) {
                statement = prepare(sql);
                lastText = &sql;
            }
            bind(statement, std::span(values).subspan(entry.firstValue, entry.valueCount), sql);
            stepToEnd(statement, sql);
        }
    });
}

void Session::setTarget(const QString& path, Trust trust) {
    _path = path;
    _trust = trust;
}

void Session::ensureOpen() {
    if (_db)
        return;
    const Trust trust = _trust;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    // An untrusted file is opened only when it exists; ours is created on first use.
    if (trust == Trust::trusted)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray file = _path.toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason =
            _db ? QString::fromUtf8(sqlite3_errmsg(_db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(_db);
        _db = nullptr;
        throw DatabaseError(
            QStringLiteral("Cannot open the database: %1 (code %2)").arg(reason).arg(rc), rc & 0xff,
            rc);
    }
    try {
        if (trust == Trust::untrusted) {
            int applied = 0;
            const bool configured =
                sqlite3_db_config(_db, SQLITE_DBCONFIG_DEFENSIVE, 1, &applied) == SQLITE_OK &&
                applied == 1 &&
                sqlite3_db_config(_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &applied) == SQLITE_OK &&
                applied == 0 &&
                sqlite3_db_config(_db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &applied) == SQLITE_OK &&
                applied == 0 &&
                sqlite3_db_config(_db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, &applied) == SQLITE_OK &&
                applied == 0;
            if (!configured)
                throw DatabaseError(QStringLiteral("Cannot restrict the database connection"));
            checkUntrustedSchema(*this);
        }
        runOpeningSteps(*this);
        // After the opening steps: a file they refuse stays as it was.
        if (trust == Trust::trusted)
            useWriteAheadLog();
    } catch (...) {
        close();
        throw;
    }
}

// Our own file keeps a write-ahead log: a commit appends to the log without waiting for the
// disk, which gets the log when it is copied back into the file. A crash of the process loses
// nothing; a power loss may lose the last commits, never the file's consistency. Where no log
// can be kept, the rollback journal stays, flushed at every commit.
void Session::useWriteAheadLog() {
    QString mode;
    query("PRAGMA journal_mode = WAL", {}, [&](const RowReader& row) {
        const SqlValue value = row.value(0);
        if (const auto* text = std::get_if<QString>(&value))
            mode = *text;
    });
    if (mode.compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0)
        execute("PRAGMA synchronous = NORMAL");
}

void Session::close() {
    for (auto& [sql, statement] : _statements)
        sqlite3_finalize(statement);
    _statements.clear();
    if (_db) {
        sqlite3_close_v2(_db);
        _db = nullptr;
    }
}

// ---- RowReader ----

RowReader::RowReader(sqlite3_stmt* statement) : _statement(statement) {}

int RowReader::columnCount() const {
    return sqlite3_column_count(_statement);
}

int RowReader::indexOf(std::string_view name) const {
    if (_names.empty()) {
        const int count = columnCount();
        _names.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const char* n = sqlite3_column_name(_statement, i);
            _names.emplace_back(n ? n : "");
        }
    }
    for (std::size_t i = 0; i < _names.size(); ++i)
        if (_names[i] == name)
            return static_cast<int>(i);
    return -1;
}

SqlValue RowReader::value(int index) const {
    switch (sqlite3_column_type(_statement, index)) {
        case SQLITE_INTEGER:
            return static_cast<qint64>(sqlite3_column_int64(_statement, index));
        case SQLITE_FLOAT:
            return sqlite3_column_double(_statement, index);
        case SQLITE_TEXT: {
            const auto* text =
                reinterpret_cast<const char*>(sqlite3_column_text(_statement, index));
            return fromUtf8Text(QByteArrayView(text, sqlite3_column_bytes(_statement, index)));
        }
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(_statement, index));
            return QByteArray(data, sqlite3_column_bytes(_statement, index));
        }
        default:
            return nullptr;
    }
}

const std::vector<int>& RowReader::layout(const TableSpec& table, std::string_view alias) const {
    for (const Layout& known : _layouts)
        if (known.table == &table && known.alias == alias)
            return known.indexes;
    Layout made{&table, std::string(alias), {}};
    made.indexes.reserve(table.columns.size());
    for (const ColumnSpec& column : table.columns) {
        if (alias.empty()) {
            made.indexes.push_back(indexOf(column.name));
        } else {
            std::string name(alias);
            name += '.';
            name += column.name;
            made.indexes.push_back(indexOf(name));
        }
    }
    _layouts.push_back(std::move(made));
    return _layouts.back().indexes;
}

}  // namespace ostrune
