#pragma once

// Direct access to database files for the tests: fixtures written with plain SQL, and what a
// file holds read back without going through the code under test.

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

namespace ostrune::test {

// Runs SQL text (several statements) on the file, creating it when missing.
void execRaw(const QString& path, const std::string& sql);

struct MasterEntry {
    std::string type, name, table, sql;
    bool operator==(const MasterEntry&) const = default;
    bool operator<(const MasterEntry& other) const { return name < other.name; }
};
// sqlite_master in row order; sorted by name when sorted is true.
std::vector<MasterEntry> masterOf(const QString& path, bool sorted = false);
int userVersionOf(const QString& path);
// One column of every row of a query, as text ("NULL" for NULL), rows joined by "|".
std::vector<std::string> rowsOf(const QString& path, const std::string& sql);
QByteArray bytesOf(const QString& path);

// Lets queued deliveries arrive, for checks that something did not happen.
void settle(int ms = 100);

}  // namespace ostrune::test
