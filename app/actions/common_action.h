#pragma once

#include <QCoro/QCoroTask>

#include "common/async.h"
#include "rx/notifier.h"

namespace ostrune {

// The start toggle, the run time and traffic ticks, the mode cycle, the tray speed title and the
// update check.
class CommonAction : public rx::Notifier<Unit> {
public:
    Unit build() override { return {}; }

    // The milliseconds since the proxy was switched on, on the monotonic clock; none while off.
    void updateRunTime();
    // Reads the latest sample and the totals from the core. While a read still waits, another
    // is not started: against a slow core they would pile up and arrive out of order.
    QCoro::Task<> updateTraffic();

    bool isTrafficReadInFlight() const { return _trafficInFlight; }

private:
    bool _trafficInFlight = false;
};

extern const rx::NotifierProvider<CommonAction> commonActionProvider;

}  // namespace ostrune
