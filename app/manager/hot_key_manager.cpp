/*
 * Connects key presses to the app's actions: the registrar gets one handler per action, and two
 * watches feed it the recording flag and the stored bindings. Refused bindings travel back through
 * the registrar into a provider. Handlers look up their notifier at each press instead of holding
 * one.
 */
#include "manager/hot_key_manager.h"

#include "actions/common_action.h"
#include "actions/system_action.h"
#include "common/async.h"
#include "platform/hot_key_registrar.h"
#include "platform/ui/close_window_intent.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/rx.h"

namespace ostrune {

HotKeyManager::HotKeyManager(rx::Container& container, HotKeyService& service, QWidget* child,
                             QWidget* parent)
    : ManagerFrame(child, parent) {
    // The handlers copy this pointer, so the container must outlive the registrar.
    rx::Container* c = &container;
    const auto system = [c] { return c->read(systemActionProvider.notifier()); };
    const auto common = [c] { return c->read(commonActionProvider.notifier()); };
    HotKeyHandlers handlers;
    handlers.updateStart = [common] { common()->updateStart(); };
    handlers.updateVisible = [system] {
        detach(system()->updateVisible(), QStringLiteral("updateVisible"));
    };
    handlers.updateMode = [common] { common()->updateMode(); };
    handlers.updateSystemProxy = [system] { system()->updateSystemProxy(); };
    handlers.updateTun = [system] { system()->updateTun(); };
    _registrar = std::make_unique<HotKeyRegistrar>(service, std::move(handlers));

    HotKeyRegistrar* registrar = _registrar.get();
    // The refused list replaces the previous one whole, so an empty list clears earlier refusals.
    registrar->setRefusalHandler([c](const QList<HotAction>& refused) {
        c->read(hotKeyRefusalsProvider.notifier())->update([&](const QList<HotAction>&) {
            return refused;
        });
    });
    // A recorder open in the window must get the keys the grabs would take.
    rx::watch(this, container, hotKeyRecordingProvider,
              [registrar](const bool& recording) { registrar->setSuspended(recording); });
    // Watched after the recording flag, so the registrar knows whether it is suspended before the
    // first bindings arrive.
    rx::watch(
        this, container, hotKeyActionsProvider,
        [registrar](const QList<HotKeyAction>& bindings) { registrar->onHotKeyActions(bindings); });
    _closeWindow = installCloseWindowIntent(this, [system] {
        detach(system()->handleBackOrExit(), QStringLiteral("handleBackOrExit"));
    });
}

// Defined here because the unique_ptr needs the complete HotKeyRegistrar, which the header only
// declares.
HotKeyManager::~HotKeyManager() = default;

}  // namespace ostrune
