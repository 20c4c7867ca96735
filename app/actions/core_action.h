#pragma once

#include "common/async.h"
#include "rx/notifier.h"

namespace ostrune {

// Connecting, initialising and restarting the core. One restart and one replacement of the core
// process at a time: later callers share the one in flight.
class CoreAction : public rx::Notifier<Unit> {
public:
    Unit build() override { return {}; }

    bool isRestartInFlight() const { return _restartInFlight.isRunning(); }
    bool isReplacementInFlight() const { return _replacementInFlight.isRunning(); }

private:
    SingleFlight<bool> _restartInFlight;
    SingleFlight<bool> _replacementInFlight;
};

extern const rx::NotifierProvider<CoreAction> coreActionProvider;

}  // namespace ostrune
