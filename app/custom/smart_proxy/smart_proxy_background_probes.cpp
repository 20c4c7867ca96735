/*
 * Forwards background probe requests to the shared probe controller or to the AI-lane function and
 * completes when the started task does.
 */
#include "custom/smart_proxy/smart_proxy_background_probes.h"

#include "custom/smart_proxy/smart_proxy_probe_controller.h"

namespace ostrune {

SmartProxyBackgroundProbes::SmartProxyBackgroundProbes(rx::Container& container,
                                                       std::function<QCoro::Task<>()> aiLaneProbe)
    : _controller(container.read(smartProxyProbeControllerProvider)),
      _aiLaneProbe(std::move(aiLaneProbe)) {}

QCoro::Task<> SmartProxyBackgroundProbes::probeCurrentMode(SmartProxyProbeEventType type) {
    // This copy lives in the coroutine frame, so the controller outlasts the suspension even if
    // this object is destroyed meanwhile.
    const std::shared_ptr<SmartProxyProbeController> controller = _controller;
    QCoro::Task<> probing = controller->probeCurrentMode(type);
    co_await std::move(probing);
}

QCoro::Task<> SmartProxyBackgroundProbes::probeAiLane() {
    // Calling an empty std::function would throw std::bad_function_call.
    if (!_aiLaneProbe)
        co_return;
    QCoro::Task<> probing = _aiLaneProbe();
    co_await std::move(probing);
}

}  // namespace ostrune
