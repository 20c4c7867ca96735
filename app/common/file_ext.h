#pragma once

#include <QByteArray>
#include <QString>
#include <stdexcept>

// File helpers that tolerate what is missing. They block: on the UI thread, run large writes
// and copies on a worker. Failures throw FileError.

namespace ostrune {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace FileSystemEntityExt {
// Deletes the file, link or folder (with its contents when recursive) when it exists.
void safeDelete(const QString& path, bool recursive = false);
}  // namespace FileSystemEntityExt

namespace FileExt {
// Writes bytes as the whole content, creating missing parent folders. The file is replaced
// atomically; a file that did not exist yet is created private to the user.
void safeWriteAsBytes(const QString& path, const QByteArray& bytes);
void safeWriteAsString(const QString& path, const QString& text);
// Copies the file over newPath (creating missing parent folders) when it exists; a missing
// source copies nothing and is no error.
void safeCopy(const QString& path, const QString& newPath);
}  // namespace FileExt

}  // namespace ostrune
