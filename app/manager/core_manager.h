#pragma once

// Writes the core's events into the state and ties three settings to the core: a switch of the
// current profile runs a full set-up, a change of the core parameters the hot update, and the
// core-log setting switches the core's log stream on or off. The application root owns one for
// the life of the window's content.

#include <QString>
#include <memory>
#include <optional>

#include "core/core_event_manager.h"
#include "models/update_params.h"
#include "rx/container.h"

namespace ostrune {

class CoreManager final : public CoreEventListener {
public:
    explicit CoreManager(rx::Container& container, CoreEventManager& events = coreEventManager());
    ~CoreManager() override;
    CoreManager(const CoreManager&) = delete;
    CoreManager& operator=(const CoreManager&) = delete;

    // Only error lines reach the user, as toasts; the in-app log list keeps the app's own lines.
    void onLog(const Log& log) override;
    void onDelay(const Delay& delay) override;
    void onRequest(const TrackerInfo& trackerInfo) override;
    void onLoaded(const QString& providerName) override;
    void onCrash(const QString& message) override;

private:
    void initState();
    void dispose();

    rx::Container& _container;
    CoreEventManager& _events;
    rx::Subscription<std::optional<qint64>> _profileId;
    rx::Subscription<UpdateParams> _updateParams;
    rx::Subscription<bool> _openLogs;
};

}  // namespace ostrune
