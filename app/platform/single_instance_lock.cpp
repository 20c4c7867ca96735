/*
 * Claims a home folder for one process through an exclusive flock on a file in it. acquire
 * prepares the folder, opens the file and tries the lock without waiting; the descriptor kept in
 * _fd carries the lock and also marks it as held, until release closes it.
 */
#include "platform/single_instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace ostrune {

namespace {

SingleInstanceLock* installedLock = nullptr;

[[noreturn]] void throwLockError(const QString& what, const QString& path, int error) {
    throw std::runtime_error(QStringLiteral("%1 %2: %3")
                                 .arg(what, path, QString::fromLocal8Bit(std::strerror(error)))
                                 .toStdString());
}

}  // namespace

SingleInstanceLock::SingleInstanceLock(QString lockFilePath) : _path(std::move(lockFilePath)) {}

SingleInstanceLock::Result SingleInstanceLock::acquire() {
    // A second open would create a separate file description, whose flock conflicts with the first
    // even inside one process, so a repeated call answers from _fd.
    if (_fd >= 0)
        return Result::acquired;
    const QString home = QFileInfo(_path).absolutePath();
    const QByteArray homeBytes = QFile::encodeName(home);
    // A first start has no home yet; its parents follow the umask, the home itself is private.
    QDir().mkpath(QFileInfo(home).absolutePath());
    // EEXIST is the normal case after the first start; an existing folder keeps its permissions.
    if (::mkdir(homeBytes.constData(), 0700) != 0 && errno != EEXIST)
        throwLockError(QStringLiteral("Cannot create the folder"), home, errno);
    const QByteArray pathBytes = QFile::encodeName(_path);
    // Without O_CLOEXEC a started program would inherit the descriptor and could keep the lock
    // after this process ended.
    const int fd = ::open(pathBytes.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throwLockError(QStringLiteral("Cannot open the lock file"), _path, errno);
    int rc = 0;
    // LOCK_NB makes a held lock fail at once; only an interruption by a signal is retried.
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Result::heldByAnotherProcess;
        throwLockError(QStringLiteral("Cannot lock"), _path, error);
    }
    _fd = fd;
    return Result::acquired;
}

void SingleInstanceLock::release() {
    if (_fd < 0)
        return;
    ::close(_fd);
    _fd = -1;
}

SingleInstanceLock& singleInstanceLock() {
    if (!installedLock)
        throw std::logic_error("The single-instance lock is used before start-up installed it");
    return *installedLock;
}

void setSingleInstanceLock(SingleInstanceLock* lock) {
    installedLock = lock;
}

}  // namespace ostrune
