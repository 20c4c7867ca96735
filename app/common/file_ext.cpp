/*
 * Deletes, writes and copies files, reporting failures as a FileError that names the path. Writing
 * and copying share the same steps: create the parent folder, open a QSaveFile, write, then
 * commit. QSaveFile collects the data in a temporary file, so a throw before the commit leaves an
 * existing target untouched.
 */
#include "common/file_ext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ostrune {

namespace {

[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason) {
    throw FileError(
        (what + QStringLiteral(" failed: ") + path + QStringLiteral(": ") + reason).toStdString());
}

void makeParent(const QString& path) {
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        fail(QStringLiteral("Creating folder"), parent, QString());
}

// Opens an atomic writer; a new file is private (0600), an existing one keeps its permissions.
void openSaveFile(QSaveFile& file) {
    const bool existed = QFileInfo::exists(file.fileName());
    if (!file.open(QIODevice::WriteOnly)) {
        fail(QStringLiteral("Writing"), file.fileName(), file.errorString());
    }
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void commit(QSaveFile& file) {
    if (!file.commit())
        fail(QStringLiteral("Writing"), file.fileName(), file.errorString());
}

}  // namespace

void FileSystemEntityExt::safeDelete(const QString& path, bool recursive) {
    const QFileInfo info(path);
    // exists() follows links, so a dangling link reports false and needs the second test to be
    // deleted too.
    if (!info.exists() && !info.isSymLink())
        return;
    // A link to a folder is left to QFile::remove below, which deletes the link and not the folder
    // it points to.
    if (info.isDir() && !info.isSymLink()) {
        // removeRecursively deletes links found inside without following them.
        const bool ok = recursive ? QDir(path).removeRecursively() : QDir().rmdir(path);
        if (!ok)
            fail(QStringLiteral("Deleting"), path, QStringLiteral("cannot remove folder"));
        return;
    }
    QFile file(path);
    if (!file.remove())
        fail(QStringLiteral("Deleting"), path, file.errorString());
}

void FileExt::safeWriteAsBytes(const QString& path, const QByteArray& bytes) {
    makeParent(path);
    QSaveFile file(path);
    openSaveFile(file);
    // A short write counts as a failure; the throw destroys file uncommitted, which discards the
    // temporary data.
    if (file.write(bytes) != bytes.size()) {
        fail(QStringLiteral("Writing"), path, file.errorString());
    }
    commit(file);
}

void FileExt::safeWriteAsString(const QString& path, const QString& text) {
    safeWriteAsBytes(path, text.toUtf8());
}

void FileExt::safeCopy(const QString& path, const QString& newPath) {
    QFile source(path);
    if (!source.exists())
        return;
    if (!source.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Copying"), path, source.errorString());
    makeParent(newPath);
    QSaveFile target(newPath);
    openSaveFile(target);
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (target.write(chunk) != chunk.size()) {
            fail(QStringLiteral("Copying"), newPath, target.errorString());
        }
    }
    // read() returns an empty array both at the end and on an error, so without this test a failed
    // read would commit a truncated copy.
    if (source.error() != QFileDevice::NoError) {
        fail(QStringLiteral("Copying"), path, source.errorString());
    }
    commit(target);
}

}  // namespace ostrune
