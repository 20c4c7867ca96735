/*
 * Keeps the hot keys registered with the service in step with the latest bindings and runs the
 * handler of the one pressed. _registered maps the ids now in force to their actions; _last keeps
 * the bindings even while suspended, so they can be put back.
 */
#include "platform/hot_key_registrar.h"

#include "common/utils.h"

namespace ostrune {

HotKeyRegistrar::HotKeyRegistrar(HotKeyService& service, HotKeyHandlers actions,
                                 std::function<QString()> newId)
    : _service(service), _actions(std::move(actions)), _newId(std::move(newId)) {
    if (!_newId)
        _newId = [] { return utils().uuidV4(); };
    _service.setKeyDownHandler([this](const QString& id) {
        const auto found = _registered.constFind(id);
        if (found != _registered.constEnd())
            _handleHotKeyAction(*found);
    });
}

HotKeyRegistrar::~HotKeyRegistrar() {
    // The service's handler captures this object, so it is taken out before the object goes.
    _service.setKeyDownHandler({});
}

void HotKeyRegistrar::onHotKeyActions(const QList<HotKeyAction>& bindings) {
    if (_last && *_last == bindings)
        return;
    _last = bindings;
    _updateHotKeys(bindings);
}

void HotKeyRegistrar::_updateHotKeys(const QList<HotKeyAction>& bindings) {
    _service.unregisterAll();
    _registered.clear();
    // While suspended the bindings are only remembered; setSuspended(false) registers them.
    if (_suspended)
        return;
    QList<HotAction> refused;
    for (const HotKeyAction& binding : bindings) {
        // A binding without a key or without modifiers counts as unset: it is neither registered
        // nor reported as refused.
        if (!binding.key || binding.modifiers.isEmpty())
            continue;
        const QString id = _newId();
        // A refused combination leaves the others in force.
        if (_service.registerHotKey(id, *binding.key, binding.modifiers))
            _registered.insert(id, binding.action);
        else
            refused.append(binding.action);
    }
    // Called with an empty list too, which tells the listener that nothing was refused this time.
    if (_onRefused)
        _onRefused(refused);
}

void HotKeyRegistrar::setSuspended(bool suspended) {
    if (suspended == _suspended)
        return;
    _suspended = suspended;
    if (suspended) {
        _service.unregisterAll();
        _registered.clear();
    } else if (_last) {
        // Goes past the comparison in onHotKeyActions, which would skip these unchanged bindings.
        _updateHotKeys(*_last);
    }
}

void HotKeyRegistrar::setRefusalHandler(std::function<void(const QList<HotAction>&)> handler) {
    _onRefused = std::move(handler);
}

void HotKeyRegistrar::_handleHotKeyAction(HotAction action) {
    const std::function<void()>* run = nullptr;
    switch (action) {
        case HotAction::start:
            run = &_actions.updateStart;
            break;
        case HotAction::view:
            run = &_actions.updateVisible;
            break;
        case HotAction::mode:
            run = &_actions.updateMode;
            break;
        case HotAction::proxy:
            run = &_actions.updateSystemProxy;
            break;
        case HotAction::tun:
            run = &_actions.updateTun;
            break;
    }
    // Calling an empty std::function throws, so an action without a handler does nothing.
    if (run && *run)
        (*run)();
}

}  // namespace ostrune
