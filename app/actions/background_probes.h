#pragma once

// The probes of the smart proxy engine that start-up, the background timer and connectivity
// changes run. The engine's controllers register themselves here once they are built; until
// then every call does nothing.

#include <QCoro/QCoroTask>
#include <memory>

#include "enum/enum.h"
#include "rx/notifier.h"

namespace ostrune {

class BackgroundProbes {
public:
    virtual ~BackgroundProbes() = default;
    // Probes the current mode's candidates; a call while a probe runs returns at once. May fail.
    virtual QCoro::Task<> probeCurrentMode(SmartProxyProbeEventType type) = 0;
    // Probes the AI lane; a call while one runs returns at once.
    virtual QCoro::Task<> probeAiLane() = 0;
};

// The registered probes, or none.
class BackgroundProbesHolder : public rx::Notifier<std::shared_ptr<BackgroundProbes>> {
public:
    std::shared_ptr<BackgroundProbes> build() override { return nullptr; }

    void registerProbes(std::shared_ptr<BackgroundProbes> probes) { set(std::move(probes)); }
    // Both complete at once while nothing is registered.
    QCoro::Task<> probeCurrentMode(SmartProxyProbeEventType type);
    QCoro::Task<> probeAiLane();
};

extern const rx::NotifierProvider<BackgroundProbesHolder> backgroundProbesProvider;

}  // namespace ostrune
