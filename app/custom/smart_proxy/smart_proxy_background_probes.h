#pragma once

// The probes that start-up, connectivity changes and the background timer run: the current
// mode's goes to the probe controller, the AI lane's to the given function.

#include <QCoro/QCoroTask>
#include <functional>
#include <memory>

#include "actions/background_probes.h"
#include "rx/container.h"

namespace ostrune {

class SmartProxyProbeController;

class SmartProxyBackgroundProbes final : public BackgroundProbes {
public:
    // Builds the container's probe controller now, so it watches the state from the start.
    // Without aiLaneProbe the AI-lane probe completes at once.
    explicit SmartProxyBackgroundProbes(rx::Container& container,
                                        std::function<QCoro::Task<>()> aiLaneProbe = {});

    QCoro::Task<> probeCurrentMode(SmartProxyProbeEventType type) override;
    QCoro::Task<> probeAiLane() override;

private:
    std::shared_ptr<SmartProxyProbeController> _controller;
    std::function<QCoro::Task<>()> _aiLaneProbe;
};

}  // namespace ostrune
