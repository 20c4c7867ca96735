#pragma once

// One connection to one database file, served by a worker thread of its own. Every statement
// runs there, one at a time, in the order it was issued; results come back to the thread that
// made the connection (the user-interface thread) as awaitable tasks. The file is opened, and
// created or upgraded, when the first job arrives.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "common/async.h"
#include "database/batch.h"
#include "database/schema.h"
#include "database/session.h"

namespace ostrune {

class Connection : public std::enable_shared_from_this<Connection> {
public:
    using PathProvider = std::function<QString()>;

    // path is asked once, on the calling thread, when the first job is issued.
    static std::shared_ptr<Connection> create(PathProvider path, Trust trust = Trust::trusted);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs job(Session&) on the worker after every job issued before it; the task completes on
    // the connection's thread with the job's result or error. When writes is not empty and the
    // job succeeds, the watchers of those tables run again.
    template <class F>
    auto run(F job, TableSet writes = 0) -> QCoro::Task<std::invoke_result_t<F&, Session&>> {
        using R = std::invoke_result_t<F&, Session&>;
        auto done = submit<R>(std::move(job), writes);
        auto result = done.future();
        if constexpr (std::is_void_v<R>) {
            co_await std::move(result);
        } else {
            co_return co_await std::move(result);
        }
    }

    // Runs the batch as one transaction; its tables' watchers run again after it committed.
    QCoro::Task<> runBatch(Batch batch);

    // Finishes the jobs issued before, closes the file and ends the worker. Jobs issued
    // afterwards fail.
    QCoro::Task<> close();
    bool isClosed() const { return _closed; }

    // Calls onChange (on the connection's thread) after every successful write to any of the
    // tables, until the returned handle is dropped.
    class Listener;
    std::shared_ptr<Listener> listen(TableSet tables, std::function<void()> onChange);

    Trust trust() const { return _trust; }

private:
    Connection(PathProvider path, Trust trust);

    using Job = std::function<void(Session&)>;

    template <class R, class F>
    Completer<ValueOf<R>> submit(F job, TableSet writes, bool opens = true) {
        Completer<ValueOf<R>> done;
        if (_closed) {
            done.completeError(std::make_exception_ptr(closedError()));
            return done;
        }
        struct Outcome {
            std::optional<ValueOf<R>> value;
            std::exception_ptr error;
        };
        auto shared = std::make_shared<F>(std::move(job));
        std::weak_ptr<Connection> self = weak_from_this();
        enqueue([shared, done, writes, opens, self, context = _context](Session& session) {
            auto outcome = std::make_shared<Outcome>();
            try {
                if (opens)
                    session.ensureOpen();
                if constexpr (std::is_void_v<R>) {
                    (*shared)(session);
                    outcome->value = Unit{};
                } else {
                    outcome->value = (*shared)(session);
                }
            } catch (...) {
                outcome->error = std::current_exception();
            }
            deliver(context, [outcome, done, writes, self]() mutable {
                if (!outcome->error && writes != 0) {
                    if (auto connection = self.lock())
                        connection->notify(writes);
                }
                if (outcome->error)
                    done.completeError(outcome->error);
                else
                    done.complete(std::move(*outcome->value));
            });
        });
        return done;
    }

    static DatabaseError closedError();
    // Queues fn to run on the connection's thread.
    static void deliver(QObject* context, std::function<void()> fn);
    void enqueue(Job job);
    void workerLoop();
    void notify(TableSet tables);
    void stopWorker();

    PathProvider _pathProvider;
    QString _path;
    Trust _trust;
    bool _closed = false;
    // Lives on the connection's thread; results are delivered through its event queue. It is
    // destroyed only after the worker has ended.
    std::unique_ptr<QObject> _contextOwner;
    QObject* _context;

    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<Job> _queue;
    bool _stopping = false;
    std::thread _worker;
    Session _session;  // touched by the worker only

    std::vector<std::weak_ptr<Listener>> _listeners;
};

class Connection::Listener {
public:
    Listener(TableSet tables, std::function<void()> onChange)
        : _tables(tables), _onChange(std::move(onChange)) {}

private:
    friend class Connection;
    TableSet _tables;
    std::function<void()> _onChange;
};

}  // namespace ostrune
