#pragma once

#include <QMap>
#include <QSet>

#include "platform/hot_key_service.h"

namespace ostrune::test {

// Keeps the registrations; refuses the keys in refusedKeys; presses fire the key-down handler.
class FakeHotKeyService : public HotKeyService {
public:
    struct Registration {
        qint64 key;
        QSet<KeyboardModifier> modifiers;
    };
    QMap<QString, Registration> registrations;
    QSet<qint64> refusedKeys;
    int unregisterAllCalls = 0;
    KeyDownHandler handler;

    bool registerHotKey(const QString& id, qint64 key,
                        const QSet<KeyboardModifier>& modifiers) override {
        if (refusedKeys.contains(key))
            return false;
        registrations.insert(id, {key, modifiers});
        return true;
    }
    void unregisterAll() override {
        ++unregisterAllCalls;
        registrations.clear();
    }
    void setKeyDownHandler(KeyDownHandler h) override { handler = std::move(h); }

    // Presses the registered combination of key; false when none is registered.
    bool press(qint64 key) {
        for (auto it = registrations.cbegin(); it != registrations.cend(); ++it) {
            if (it->key == key && handler) {
                handler(it.key());
                return true;
            }
        }
        return false;
    }
};

}  // namespace ostrune::test
