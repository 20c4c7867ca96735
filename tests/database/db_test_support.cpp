#include "db_test_support.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <stdexcept>

namespace ostrune::test {

namespace {

struct Handle {
    sqlite3* db = nullptr;
    explicit Handle(const QString& path) {
        if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
    }
    ~Handle() { sqlite3_close(db); }
};

std::string column(sqlite3_stmt* statement, int i) {
    const auto* text = sqlite3_column_text(statement, i);
    return text ? reinterpret_cast<const char*>(text) : "NULL";
}

}  // namespace

void execRaw(const QString& path, const std::string& sql) {
    Handle handle(path);
    char* error = nullptr;
    if (sqlite3_exec(handle.db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown";
        sqlite3_free(error);
        throw std::runtime_error("execRaw: " + message);
    }
}

std::vector<std::string> rowsOf(const QString& path, const std::string& sql) {
    Handle handle(path);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle.db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("rowsOf: ") + sqlite3_errmsg(handle.db));
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            if (i > 0)
                row += "|";
            row += column(statement, i);
        }
        rows.push_back(row);
    }
    sqlite3_finalize(statement);
    return rows;
}

std::vector<MasterEntry> masterOf(const QString& path, bool sorted) {
    Handle handle(path);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(handle.db, "SELECT type, name, tbl_name, sql FROM sqlite_master", -1,
                       &statement, nullptr);
    std::vector<MasterEntry> entries;
    while (sqlite3_step(statement) == SQLITE_ROW)
        entries.push_back({column(statement, 0), column(statement, 1), column(statement, 2),
                           column(statement, 3)});
    sqlite3_finalize(statement);
    if (sorted)
        std::sort(entries.begin(), entries.end());
    return entries;
}

int userVersionOf(const QString& path) {
    return std::stoi(rowsOf(path, "PRAGMA user_version").at(0));
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
}

}  // namespace ostrune::test
