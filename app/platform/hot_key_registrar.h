#pragma once

#include <QHash>
#include <QList>
#include <functional>
#include <optional>

#include "models/hot_key_action.h"
#include "platform/hot_key_service.h"

namespace ostrune {

// What each bound action does. Every member may be left empty.
struct HotKeyHandlers {
    std::function<void()> updateStart;
    std::function<void()> updateVisible;
    std::function<void()> updateMode;
    std::function<void()> updateSystemProxy;
    std::function<void()> updateTun;
};

// Keeps the service's registrations in line with the stored bindings.
class HotKeyRegistrar {
public:
    HotKeyRegistrar(HotKeyService& service, HotKeyHandlers actions,
                    std::function<QString()> newId = {});
    ~HotKeyRegistrar();
    HotKeyRegistrar(const HotKeyRegistrar&) = delete;
    HotKeyRegistrar& operator=(const HotKeyRegistrar&) = delete;

    // Re-registers only when the list differs from the last one (the first call always does).
    void onHotKeyActions(const QList<HotKeyAction>& bindings);
    // Unregisters all, then registers every binding with a key and a modifier under a fresh id.
    void _updateHotKeys(const QList<HotKeyAction>& bindings);
    void _handleHotKeyAction(HotAction action);

    // Registered ids and their actions.
    const QHash<QString, HotAction>& registered() const { return _registered; }

private:
    HotKeyService& _service;
    HotKeyHandlers _actions;
    std::function<QString()> _newId;
    std::optional<QList<HotKeyAction>> _last;
    QHash<QString, HotAction> _registered;
};

}  // namespace ostrune
