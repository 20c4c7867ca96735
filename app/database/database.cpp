/*
 * Forwards the work of a Database to its Connection and holds the pointer to the process-wide
 * instance, which has to be set before database() is called.
 */
#include "database/database.h"

#include <stdexcept>

#include "common/app_path.h"

namespace ostrune {

Database::Database(std::shared_ptr<Connection> connection) : _connection(std::move(connection)) {}

std::unique_ptr<Database> Database::atPath(const QString& path, Trust trust) {
    // The path is captured by value because the connection asks for it only when its first job is
    // issued.
    return std::make_unique<Database>(Connection::create([path] { return path; }, trust));
}

std::shared_ptr<Connection> Database::_openConnection() {
    return Connection::create([] { return appPath().databasePath(); });
}

QCoro::Task<> Database::batch(std::function<void(Batch&)> build) {
    Batch queued;
    // If build throws, nothing has reached the connection yet, so none of the queued statements
    // runs.
    build(queued);
    auto done = _connection->runBatch(std::move(queued));
    co_await std::move(done);
}

QCoro::Task<> Database::runBatch(Batch batch) {
    return _connection->runBatch(std::move(batch));
}

QCoro::Task<int> Database::customStatement(std::string sql, std::vector<SqlValue> args,
                                           TableSet writes) {
    // The job runs later on the worker thread, so it owns its SQL text and arguments.
    return _connection->run([sql = std::move(sql), args = std::move(args)](
                                Session& session) { return session.execute(sql, args); },
                            writes);
}

QCoro::Task<> Database::close() {
    return _connection->close();
}

namespace {
Database* installedDatabase = nullptr;
}  // namespace

Database& database() {
    if (!installedDatabase)
        throw std::logic_error("The database is used before start-up installed it");
    return *installedDatabase;
}

void setDatabase(Database* database) {
    installedDatabase = database;
}

}  // namespace ostrune
