/*
 * Runs database jobs one after another on a single worker thread, so they never use the session at
 * the same time. Callers queue a job under the mutex, which starts the worker if needed and wakes
 * it. Closing lets the queue drain before the thread is joined. Listeners are separate from the
 * queue: notify calls those whose table set overlaps the given tables.
 */
#include "database/connection.h"

#include <pthread.h>

#include <QMetaObject>

namespace ostrune {

std::shared_ptr<Connection> Connection::create(PathProvider path, Trust trust) {
    return std::shared_ptr<Connection>(new Connection(std::move(path), trust));
}

Connection::Connection(PathProvider path, Trust trust)
    : _pathProvider(std::move(path)),
      _trust(trust),
      _contextOwner(std::make_unique<QObject>()),
      _context(_contextOwner.get()) {}

Connection::~Connection() {
    _closed = true;
    stopWorker();
}

DatabaseError Connection::closedError() {
    return DatabaseError(QStringLiteral("The database connection is closed"));
}

void Connection::deliver(QObject* context, std::function<void()> fn) {
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

// The path is asked for only when a job has to start the worker, and the new thread reads it after
// this lock is released.
void Connection::enqueue(Job job) {
    std::lock_guard lock(_mutex);
    if (!_worker.joinable()) {
        _path = _pathProvider();
        _worker = std::thread([this] { workerLoop(); });
    }
    _queue.push_back(std::move(job));
    _wake.notify_one();
}

void Connection::workerLoop() {
    // Only a thread's own name can be set on macOS; Linux takes any thread's.
#ifdef __APPLE__
    pthread_setname_np("ostrune-db");
#else
    pthread_setname_np(pthread_self(), "ostrune-db");
#endif
    {
        std::lock_guard lock(_mutex);
        _session.setTarget(_path, _trust);
    }
    for (;;) {
        Job job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
            // Waking with nothing queued means stopping; jobs still in the queue at that point are
            // run first.
            if (_queue.empty())
                break;
            job = std::move(_queue.front());
            _queue.pop_front();
        }
        // Run without the lock, so others can queue jobs meanwhile.
        job(_session);
    }
    _session.close();
}

void Connection::stopWorker() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _wake.notify_one();
    }
    if (_worker.joinable())
        _worker.join();
}

QCoro::Task<> Connection::runBatch(Batch batch) {
    // Read first, since the next line moves the batch away.
    const TableSet writes = batch.writtenTables();
    auto shared = std::make_shared<const Batch>(std::move(batch));
    // Named, not a temporary of the co_await: GCC 12 would destroy it twice.
    auto done = run([shared](Session& session) { session.runBatch(*shared); }, writes);
    co_await std::move(done);
}

QCoro::Task<> Connection::close() {
    if (_closed)
        co_return;
    if (!_worker.joinable()) {
        _closed = true;
        co_return;
    }
    // The last job: everything issued before it still runs.
    auto done = submit<void>([](Session& session) { session.close(); }, 0, false);
    // Set before waiting, so a second close returns at once instead of queueing another job.
    _closed = true;
    auto closed = done.future();
    co_await std::move(closed);
    stopWorker();
}

std::shared_ptr<Connection::Listener> Connection::listen(TableSet tables,
                                                         std::function<void()> onChange) {
    auto listener = std::make_shared<Listener>(tables, std::move(onChange));
    // The list holds weak pointers, so a listener lives only while the caller keeps the returned
    // one.
    _listeners.push_back(listener);
    return listener;
}

void Connection::notify(TableSet tables) {
    std::vector<std::shared_ptr<Listener>> due;
    std::erase_if(_listeners, [](const auto& weak) { return weak.expired(); });
    // Matches are collected as strong references first, so a callback may add or drop listeners
    // without disturbing this loop.
    for (const auto& weak : _listeners) {
        if (auto listener = weak.lock(); listener && (listener->_tables & tables))
            due.push_back(std::move(listener));
    }
    for (const auto& listener : due)
        listener->_onChange();
}

}  // namespace ostrune
