#pragma once

#include <functional>

#include "common/scheduler.h"
#include "platform/connectivity_source.h"

namespace ostrune {

// Connectivity by polling the interfaces every 2 s on the scheduler, while someone listens.
class LinuxConnectivitySource final : public ConnectivitySource {
public:
    using Lister = std::function<QList<InterfaceState>()>;
    static constexpr Duration kPollInterval = std::chrono::seconds(2);

    // lister: where the interfaces come from; by default this machine's.
    explicit LinuxConnectivitySource(Lister lister = systemInterfaces);

    rx::Stream<Kinds> changes() override;

private:
    Lister _lister;
};

}  // namespace ostrune
