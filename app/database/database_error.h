#pragma once

#include <QString>
#include <stdexcept>

namespace ostrune {

// A statement failed, or the file could not be opened, created or upgraded. The message names
// the statement's SQL text but never its bound values: those may hold subscription URLs.
class DatabaseError : public std::runtime_error {
public:
    // code is SQLite's primary result code, extendedCode its extended one (1: SQLITE_ERROR).
    explicit DatabaseError(const QString& message, int code = 1, int extendedCode = 1);

    QString message() const { return QString::fromUtf8(what()); }
    int code() const { return _code; }
    int extendedCode() const { return _extendedCode; }

private:
    int _code;
    int _extendedCode;
};

// A companion failed the write check; nothing of its statement (or batch) was written.
class InvalidDataError : public std::runtime_error {
public:
    explicit InvalidDataError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// A stored value that its column cannot be read as: NULL in a NOT NULL column, an unknown
// enumeration name, JSON of the wrong shape. Fails the whole query that read it.
class DataReadError : public std::runtime_error {
public:
    explicit DataReadError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

}  // namespace ostrune
