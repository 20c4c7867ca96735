/*
 * Passes the host's "window_ext" calls on to the application's listeners: the quit source hands
 * each method name to the manager, which turns the names it knows into listener callbacks.
 */
#include "platform/window_ext_manager.h"

#include <stdexcept>

namespace ostrune {

namespace {
WindowExtManager* installedWindowExtManager = nullptr;
}  // namespace

WindowExtManager::WindowExtManager(QuitRequestSource& source) : _source(source) {
    // The handler captures this, so the destructor has to clear it; otherwise the source, which
    // outlives the manager, would call into a destroyed object.
    _source.setHandler([this](const QString& method) { handleMethodCall(method); });
}

WindowExtManager::~WindowExtManager() {
    _source.setHandler({});
}

void WindowExtManager::addListener(WindowExtListener* listener) {
    if (!_listeners.contains(listener))
        _listeners.append(listener);
}

void WindowExtManager::removeListener(WindowExtListener* listener) {
    _listeners.removeAll(listener);
}

void WindowExtManager::handleMethodCall(const QString& method) {
    // A copy: a listener may remove itself while it is called.
    const QList<WindowExtListener*> listeners = _listeners;
    for (WindowExtListener* listener : listeners) {
        // The copy may still hold a listener that an earlier one removed, perhaps while deleting
        // it, so membership is checked again before each call.
        if (!_listeners.contains(listener))
            continue;
        if (method == QLatin1String("shouldTerminate"))
            listener->onShouldTerminate();
        else if (method == QLatin1String("taskbarCreated"))
            listener->onTaskbarCreated();
    }
}

WindowExtManager& windowExtManager() {
    if (!installedWindowExtManager)
        throw std::logic_error("The window_ext manager is used before start-up installed it");
    return *installedWindowExtManager;
}

void setWindowExtManager(WindowExtManager* manager) {
    installedWindowExtManager = manager;
}

}  // namespace ostrune
