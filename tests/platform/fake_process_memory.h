#pragma once

#include <QList>
#include <stdexcept>

#include "platform/process_memory.h"

namespace ostrune::test {

// Answers the figures given in turn, the last one again and again; a negative figure is a
// failed read. Counts the reads.
class FakeProcessMemory final : public ProcessMemory {
public:
    explicit FakeProcessMemory(QList<qint64> figures = {1024 * 1024}) : figures(figures) {}
    qint64 residentBytes() override {
        const qint64 figure = figures.value(qMin(reads, figures.size() - 1), 0);
        ++reads;
        if (figure < 0)
            throw std::runtime_error("no figure");
        return figure;
    }
    QList<qint64> figures;
    int reads = 0;
};

// Installs a reader for its scope and removes it again.
class ProcessMemoryScope {
public:
    explicit ProcessMemoryScope(ProcessMemory* memory) { setProcessMemory(memory); }
    ~ProcessMemoryScope() { setProcessMemory(nullptr); }
    ProcessMemoryScope(const ProcessMemoryScope&) = delete;
    ProcessMemoryScope& operator=(const ProcessMemoryScope&) = delete;
};

}  // namespace ostrune::test
