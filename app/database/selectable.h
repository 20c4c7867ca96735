#pragma once

// A query that a caller runs once or watches. A watched query runs at once and again after
// every committed write to a table it reads, on the connection's worker; its results and errors
// reach the callbacks on the connection's thread until the watch is dropped.

#include <QCoro/QCoroTask>
#include <QList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "database/connection.h"
#include "database/database_error.h"
#include "database/row_reader.h"
#include "database/sql_value.h"

namespace ostrune {

namespace detail {

struct WatchCore {
    bool active = true;
    bool running = false;
    bool dirty = false;
    // One run of the query that hands its outcome to the callbacks while core is active.
    std::function<QCoro::Task<>(WatchCore* core)> refresh;
    std::shared_ptr<Connection::Listener> listener;
};

inline QCoro::Task<> runWatch(std::shared_ptr<WatchCore> core) {
    do {
        core->dirty = false;
        auto refreshed = core->refresh(core.get());
        co_await std::move(refreshed);
    } while (core->active && core->dirty);
    core->running = false;
}

// A write while the query runs makes it run once more afterwards; several writes, once.
inline void triggerWatch(const std::shared_ptr<WatchCore>& core) {
    if (!core->active)
        return;
    if (core->running) {
        core->dirty = true;
        return;
    }
    core->running = true;
    runWatch(core);
}

}  // namespace detail

// Keeps a watched query running; dropping it (or cancel()) stops the callbacks.
class QueryWatch {
public:
    QueryWatch() = default;
    explicit QueryWatch(std::shared_ptr<detail::WatchCore> core) : _core(std::move(core)) {}
    QueryWatch(QueryWatch&&) noexcept = default;
    QueryWatch& operator=(QueryWatch&& other) noexcept {
        cancel();
        _core = std::move(other._core);
        return *this;
    }
    ~QueryWatch() { cancel(); }

    void cancel() {
        if (_core) {
            _core->active = false;
            _core->listener.reset();
            _core.reset();
        }
    }
    bool isActive() const { return _core != nullptr; }

private:
    std::shared_ptr<detail::WatchCore> _core;
};

template <class T>
class Selectable {
public:
    using Mapper = std::function<T(const RowReader&)>;
    using OnData = std::function<void(const QList<T>&)>;
    using OnError = std::function<void(std::exception_ptr)>;

    Selectable(std::shared_ptr<Connection> connection, std::string sql, std::vector<SqlValue> args,
               TableSet reads, Mapper map)
        : _connection(std::move(connection)),
          _sql(std::make_shared<const std::string>(std::move(sql))),
          _args(std::make_shared<const std::vector<SqlValue>>(std::move(args))),
          _reads(reads),
          _map(std::move(map)) {}

    // Every row.
    QCoro::Task<QList<T>> get() const {
        return _connection->run([sql = _sql, args = _args, map = _map](Session& session) {
            return session.select<T>(*sql, *args, map);
        });
    }

    // The one row; fails when there is none or more than one.
    QCoro::Task<T> getSingle() const { return single(get()); }

    // The one row, or none; fails when there are more.
    QCoro::Task<std::optional<T>> getSingleOrNull() const { return singleOrNull(get()); }

    [[nodiscard]] QueryWatch watch(OnData onData, OnError onError = {}) const {
        auto core = std::make_shared<detail::WatchCore>();
        core->refresh = [query = *this, onData = std::move(onData),
                         onError = std::move(onError)](detail::WatchCore* c) {
            return deliverRows(query.get(), onData, onError, c);
        };
        std::weak_ptr<detail::WatchCore> weak = core;
        core->listener = _connection->listen(_reads, [weak] {
            if (auto c = weak.lock())
                detail::triggerWatch(c);
        });
        detail::triggerWatch(core);
        return QueryWatch(core);
    }

    // Watches the one row; more or fewer rows reach onError.
    [[nodiscard]] QueryWatch watchSingle(std::function<void(const T&)> onData,
                                         OnError onError = {}) const {
        return watch(
            [onData = std::move(onData), onError](const QList<T>& rows) {
                if (rows.size() == 1)
                    onData(rows.first());
                else if (onError)
                    onError(std::make_exception_ptr(wrongCount(rows.size())));
            },
            onError);
    }

    // The number of rows this query gives.
    Selectable<qint64> count() const {
        return Selectable<qint64>(
            _connection, "SELECT COUNT(*) FROM (" + *_sql + ")", *_args, _reads,
            [](const RowReader& row) { return SqlAdapter<qint64>::fromSql(row.value(0)); });
    }

    const std::string& sql() const { return *_sql; }
    const std::vector<SqlValue>& args() const { return *_args; }
    TableSet reads() const { return _reads; }

private:
    static DataReadError wrongCount(qsizetype count) {
        return DataReadError(QStringLiteral("Expected one row, got %1").arg(count));
    }

    static QCoro::Task<T> single(QCoro::Task<QList<T>> rows) {
        const QList<T> all = co_await std::move(rows);
        if (all.size() != 1)
            throw wrongCount(all.size());
        co_return all.first();
    }

    static QCoro::Task<std::optional<T>> singleOrNull(QCoro::Task<QList<T>> rows) {
        const QList<T> all = co_await std::move(rows);
        if (all.size() > 1)
            throw wrongCount(all.size());
        if (all.isEmpty())
            co_return std::nullopt;
        co_return all.first();
    }

    static QCoro::Task<> deliverRows(QCoro::Task<QList<T>> rows, OnData onData, OnError onError,
                                     detail::WatchCore* core) {
        std::optional<QList<T>> result;
        std::exception_ptr error;
        try {
            result = co_await std::move(rows);
        } catch (...) {
            error = std::current_exception();
        }
        if (!core->active)
            co_return;
        if (error) {
            if (onError)
                onError(error);
        } else {
            onData(*result);
        }
    }

    std::shared_ptr<Connection> _connection;
    std::shared_ptr<const std::string> _sql;
    std::shared_ptr<const std::vector<SqlValue>> _args;
    TableSet _reads;
    Mapper _map;
};

}  // namespace ostrune
