#pragma once

#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

#include "common/async.h"
#include "rx/notifier.h"

namespace ostrune {

// Connecting, initialising and restarting the core. One restart and one replacement of the core
// process at a time: later callers share the one in flight.
class CoreAction : public rx::Notifier<Unit> {
public:
    Unit build() override { return {}; }

    // Starts the core and waits for its connection, at least 300 ms; true when connected.
    QCoro::Task<bool> connectCore();
    // Initialises the core unless it already is (its groups are then reloaded).
    QCoro::Task<bool> initCore();
    // None when the core is connected; else a restart with the run intent set.
    QCoro::Task<std::optional<bool>> tryStartCore();
    QCoro::Task<bool> restartCore(bool setRunIntent = false);
    QCoro::Task<bool> _restartCore();
    // Stop, start, connect and initialise.
    QCoro::Task<bool> _replaceCoreProcess();
    // Waits for a replacement in flight, then replaces the process once more, so the copy that
    // runs afterwards is the one just installed.
    QCoro::Task<bool> restartAfterAuthorization();

    bool isRestartInFlight() const { return _restartInFlight.isRunning(); }
    bool isReplacementInFlight() const { return _replacementInFlight.isRunning(); }

private:
    std::shared_ptr<CoreAction> self() const;

    SingleFlight<bool> _restartInFlight;
    SingleFlight<bool> _replacementInFlight;
};

extern const rx::NotifierProvider<CoreAction> coreActionProvider;

}  // namespace ostrune
