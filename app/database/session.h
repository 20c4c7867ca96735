#pragma once

// The connection as its worker sees it: statements run here synchronously, one at a time.
// Jobs sent to a Connection get this object; nothing else may touch it.

#include <QList>
#include <QString>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/batch.h"
#include "database/row_reader.h"
#include "database/sql_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ostrune {

// How far a file is trusted. A file taken out of a backup archive is not: it is opened with
// SQLite's defensive mode, an untrusted schema, triggers and views off, and is refused when
// its schema holds anything but the tables and indexes of ours.
enum class Trust { trusted, untrusted };

class Session {
public:
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Runs a statement to its end; gives the number of rows it changed.
    int execute(std::string_view sql, std::span<const SqlValue> args = {});
    // Runs a query, calling onRow for each result row.
    void query(std::string_view sql, std::span<const SqlValue> args,
               const std::function<void(const RowReader&)>& onRow);
    template <class T, class F>
    QList<T> select(std::string_view sql, std::span<const SqlValue> args, F&& map) {
        QList<T> rows;
        query(sql, args, [&](const RowReader& row) { rows.append(map(row)); });
        return rows;
    }

    qint64 lastInsertRowId() const;
    int changes() const;
    bool inTransaction() const;
    int userVersion();

    // Runs fn in a transaction, unless one is open already (then fn joins it): commits when fn
    // returns, rolls back and rethrows when it throws.
    template <class F>
    auto transaction(F&& fn) -> std::invoke_result_t<F&> {
        if (inTransaction())
            return fn();
        begin();
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
                fn();
                commit();
            } else {
                auto result = fn();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Every statement of the batch in order, in one transaction (or in the open one).
    void runBatch(const Batch& batch);

    bool isOpen() const { return _db != nullptr; }
    // The file that ensureOpen opens.
    void setTarget(const QString& path, Trust trust);
    // Opens the file and runs the opening steps (creation or upgrade) unless it is open. On
    // failure the file is left as it was and the session stays closed, so the next job tries
    // again.
    void ensureOpen();
    void close();

private:
    sqlite3_stmt* prepare(std::string_view sql);
    void bind(sqlite3_stmt* statement, std::span<const SqlValue> args, std::string_view sql);
    int stepToEnd(sqlite3_stmt* statement, std::string_view sql);
    [[noreturn]] void fail(std::string_view sql, int code);
    void begin();
    void commit();
    void rollback();
    void useWriteAheadLog();

    QString _path;
    Trust _trust = Trust::trusted;
    sqlite3* _db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> _statements;
};

}  // namespace ostrune
