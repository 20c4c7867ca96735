#pragma once

#include <QCoro/QCoroTask>

#include "common/async.h"
#include "rx/notifier.h"

namespace ostrune {

// Saving the settings, removing files no longer referenced, clearing all data.
class StoreAction : public rx::Notifier<Unit> {
public:
    Unit build() override { return {}; }

    // 600 ms after the last call of a burst, writes the settings as they are then.
    void savePreferencesDebounce();
    // Writes at once a save that is still waiting for its timer (cancelling the timer), and ends
    // once every settings write already under way has ended. The exit uses it, so a change just
    // before leaving is kept.
    QCoro::Task<> savePendingPreferences();
    // Asks the core to delete the files of the profiles, providers and scripts folders that no
    // profile or script owns. Fails with the core's first refusal once every delete has ended.
    QCoro::Task<> shakingStore();
    // Clears the settings (and the WebDAV password), the database and the profiles folder,
    // then starts the exit. A failure stops it before the exit.
    QCoro::Task<> handleClear();
};

extern const rx::NotifierProvider<StoreAction> storeActionProvider;

}  // namespace ostrune
