#pragma once

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>

#include "platform/hot_key_service.h"

namespace ostrune {

// Global hotkeys as key grabs on the X11 root window. Elsewhere (Wayland, offscreen) every
// registration is refused. Fn has no X11 modifier, so a combination with it is refused.
class X11HotKeyService : public HotKeyService, public QAbstractNativeEventFilter {
public:
    X11HotKeyService();
    ~X11HotKeyService() override;

    bool registerHotKey(const QString& id, qint64 hidUsage,
                        const QSet<KeyboardModifier>& modifiers) override;
    void unregisterAll() override;
    void setKeyDownHandler(KeyDownHandler handler) override { _handler = std::move(handler); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    struct Grab {
        QString id;
        unsigned keycode;
        unsigned mask;
    };

    void* _display = nullptr;
    unsigned long _root = 0;
    // None until the first grab.
    unsigned _numLockMask = 0;
    QList<Grab> _grabs;
    KeyDownHandler _handler;
};

}  // namespace ostrune
