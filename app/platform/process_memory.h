#pragma once

#include <QtGlobal>

namespace ostrune {

// The resident memory of this application's own process.
class ProcessMemory {
public:
    virtual ~ProcessMemory() = default;
    // Resident bytes now; throws std::runtime_error when the figure cannot be read.
    virtual qint64 residentBytes() = 0;
};

// The process's reader, which start-up installs; using it before throws std::logic_error.
ProcessMemory& processMemory();
bool hasProcessMemory();
// Installs the process's reader (nullptr removes it). The caller keeps ownership.
void setProcessMemory(ProcessMemory* memory);

}  // namespace ostrune
