#include "platform/ui/x11_physical_key_reader.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include "platform/ui/x11_key_table.h"

// Xlib last: its macros (None, Bool, KeyPress) must not reach the Qt headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace ostrune {

X11PhysicalKeyReader::X11PhysicalKeyReader() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->display()) {
        _display = x11->display();
        return;
    }
    // Another platform plugin over an X server: read the keymap from our own connection.
    _display = XOpenDisplay(nullptr);
    _own = _display != nullptr;
}

X11PhysicalKeyReader::~X11PhysicalKeyReader() {
    if (_own)
        XCloseDisplay(static_cast<Display*>(_display));
}

qint64 X11PhysicalKeyReader::usageOf(const QKeyEvent& event) const {
    return usageOfKeycode(event.nativeScanCode());
}

qint64 X11PhysicalKeyReader::usageOfKeycode(quint32 keycode) const {
    if (!_display || keycode < 8 || keycode > 255)
        return kUnknownKey;
    const KeySym sym =
        XkbKeycodeToKeysym(static_cast<Display*>(_display), static_cast<KeyCode>(keycode), 0, 0);
    return X11KeyTable::usageOf(sym).value_or(kUnknownKey);
}

quint32 X11PhysicalKeyReader::keycodeOf(qint64 hidUsage) const {
    const KeySym sym = X11KeyTable::keySymOf(hidUsage);
    if (!_display || sym == NoSymbol)
        return 0;
    return XKeysymToKeycode(static_cast<Display*>(_display), sym);
}

}  // namespace ostrune
