/*
 * Reads the page count from a short text file and multiplies it by the system's page size.
 * Failures are thrown as std::runtime_error, never returned as zero.
 */
#include "platform/linux/linux_process_memory.h"

#include <unistd.h>

#include <QFile>
#include <QList>
#include <limits>
#include <stdexcept>

namespace ostrune {

LinuxProcessMemory::LinuxProcessMemory(QString statmPath) : _path(std::move(statmPath)) {}

qint64 LinuxProcessMemory::parseStatm(const QByteArray& text, qint64 pageSize) {
    // simplified() folds runs of blanks and the final newline, so no empty field shifts the index:
    // "1200 300 90" with 4096-byte pages gives 1228800.
    const QList<QByteArray> fields = text.simplified().split(' ');
    bool ok = false;
    const qint64 pages = fields.size() >= 2 ? fields[1].toLongLong(&ok) : 0;
    if (!ok || pages < 0 || pageSize <= 0)
        throw std::runtime_error("The process's resident memory is unreadable");
    // Dividing keeps the check itself from overflowing; pageSize is above zero here.
    if (pages > std::numeric_limits<qint64>::max() / pageSize)
        throw std::runtime_error("The process's resident memory is out of range");
    return pages * pageSize;
}

qint64 LinuxProcessMemory::residentBytes() {
    QFile file(_path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The process's memory figures cannot be opened");
    // The file is a single short line; anything longer is not statm.
    const QByteArray text = file.read(256);
    return parseStatm(text, static_cast<qint64>(sysconf(_SC_PAGESIZE)));
}

}  // namespace ostrune
