#pragma once

#include <QString>

#include "platform/process_memory.h"

namespace ostrune {

// Resident pages from /proc/self/statm (its second figure) times the page size.
class LinuxProcessMemory final : public ProcessMemory {
public:
    // statmPath: the file to read; tests point it elsewhere.
    explicit LinuxProcessMemory(QString statmPath = QStringLiteral("/proc/self/statm"));
    qint64 residentBytes() override;

    // The resident bytes of a statm text; throws std::runtime_error when it holds no such
    // figure.
    static qint64 parseStatm(const QByteArray& text, qint64 pageSize);

private:
    QString _path;
};

}  // namespace ostrune
