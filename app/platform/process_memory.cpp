/*
 * Keeps one process-wide pointer to the memory reader: setProcessMemory stores it, processMemory
 * hands it out or throws while it is null, and hasProcessMemory lets a caller test first.
 */
#include "platform/process_memory.h"

#include <stdexcept>

namespace ostrune {

namespace {
ProcessMemory* installedProcessMemory = nullptr;
}  // namespace

ProcessMemory& processMemory() {
    if (!installedProcessMemory)
        throw std::logic_error("The memory reader is used before start-up installed it");
    return *installedProcessMemory;
}

bool hasProcessMemory() {
    return installedProcessMemory != nullptr;
}

void setProcessMemory(ProcessMemory* memory) {
    installedProcessMemory = memory;
}

}  // namespace ostrune
