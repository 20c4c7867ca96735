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
    // Suspended: nothing is registered, so the keys reach the window; resumed: the last bindings
    // are registered again.
    void setSuspended(bool suspended);
    bool isSuspended() const { return _suspended; }
    // Told after each registration which actions the system refused, in binding order.
    void setRefusalHandler(std::function<void(const QList<HotAction>&)> handler);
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
    bool _suspended = false;
    std::function<void(const QList<HotAction>&)> _onRefused;
};

}  // namespace ostrune
