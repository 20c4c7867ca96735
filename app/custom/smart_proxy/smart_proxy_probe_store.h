#pragma once

// The newest probe samples in memory, oldest first. It starts empty at every launch; each
// sample added also goes to the probe table, without waiting for it.

#include <QList>
#include <memory>

#include "custom/smart_proxy/smart_proxy_models.h"
#include "rx/notifier.h"

namespace ostrune {

class SmartProxyProbeStore : public rx::Notifier<QList<SmartProxyProbeSample>> {
public:
    // The newest this many stay in memory.
    static constexpr qsizetype capacity = 240;

    QList<SmartProxyProbeSample> build() override { return {}; }

    // Appends a copy (listeners see one change per sample) and hands it to the repository.
    // Samples added while an earlier write is still running are written together after it. A
    // failed write is logged and leaves the memory as it is.
    void add(const SmartProxyProbeSample& sample);
    // The same for several samples: one change, and one write of them all.
    void addAll(const QList<SmartProxyProbeSample>& samples);

    // The samples waiting for the write in flight; shared with that write, which may outlive
    // the store.
    struct Writes;

private:
    std::shared_ptr<Writes> _writes;
};

}  // namespace ostrune
