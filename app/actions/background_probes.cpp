/*
 * Hands each probe request to the object registered at that moment; with none registered the task
 * completes without doing anything.
 */
#include "actions/background_probes.h"

namespace ostrune {

QCoro::Task<> BackgroundProbesHolder::probeCurrentMode(SmartProxyProbeEventType type) {
    // Held for the run: a registration replaced meanwhile does not end it.
    const std::shared_ptr<BackgroundProbes> probes = state();
    if (!probes)
        co_return;
    QCoro::Task<> probing = probes->probeCurrentMode(type);
    co_await std::move(probing);
}

QCoro::Task<> BackgroundProbesHolder::probeAiLane() {
    // This copy lives in the coroutine frame, so the probes object outlasts its own suspended
    // task.
    const std::shared_ptr<BackgroundProbes> probes = state();
    if (!probes)
        co_return;
    QCoro::Task<> probing = probes->probeAiLane();
    co_await std::move(probing);
}

const rx::NotifierProvider<BackgroundProbesHolder> backgroundProbesProvider{
    "backgroundProbesProvider", {rx::keepAlive}};

}  // namespace ostrune
