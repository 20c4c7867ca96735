/*
 * Turns key combinations into key grabs on the X11 root window and passes each matching press to
 * one handler. registerHotKey maps a usage to a KeySym, a keycode and a modifier mask, then
 * records the grab in _grabs. nativeEventFilter, called by Qt with native events, compares key
 * presses with that list and hands over the stored id. A null _display marks a service without
 * X11: it grabs nothing and refuses registrations.
 */
#include "platform/ui/x11_hot_key_service.h"

#include <xcb/xcb.h>
#include <QGuiApplication>

#include <utility>

#include "common/common_print.h"
#include "platform/ui/x11_key_table.h"

// Xlib last: its macros (None, Bool, KeyPress) must not reach the Qt headers above.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace ostrune {

namespace {

// A global because an Xlib error handler is a plain function with no user data. registerHotKey
// clears it before grabbing and reads it after.
bool grabFailed = false;

// BadAccess is how the server reports that another client already holds a combination. Xlib
// ignores the return value.
int recordGrabError(Display*, XErrorEvent* error) {
    if (error->error_code == BadAccess)
        grabFailed = true;
    return 0;
}

unsigned findNumLockMask(Display* display) {
    const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
    XModifierKeymap* map = XGetModifierMapping(display);
    unsigned mask = 0;
    if (map) {
        for (int modifier = 0; modifier < 8; ++modifier) {
            for (int k = 0; k < map->max_keypermod; ++k) {
                // The map has eight rows of max_keypermod keycodes, with unused slots set to 0;
                // without the zero test, a keymap lacking Num Lock would match those slots. A
                // match in row 4 gives 1 << 4 = 16, which is Mod2Mask.
                if (numLock != 0 && map->modifiermap[modifier * map->max_keypermod + k] == numLock)
                    mask = 1u << modifier;
            }
        }
        XFreeModifiermap(map);
    }
    return mask ? mask : Mod2Mask;
}

}  // namespace

X11HotKeyService::X11HotKeyService() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->display()) {
        static bool told = false;
        // The flag belongs to the process, so further instances stay quiet after the first
        // warning.
        if (std::exchange(told, true))
            return;
        commonPrint().log(QStringLiteral("Global hotkeys are not available on this platform"),
                          LogLevel::warning);
        return;
    }
    Display* display = x11->display();
    _display = display;
    _root = DefaultRootWindow(display);
    app->installNativeEventFilter(this);
}

X11HotKeyService::~X11HotKeyService() {
    if (!_display)
        return;
    // Grabs belong to Qt's X connection, not to this object, so they would outlast it.
    unregisterAll();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11HotKeyService::registerHotKey(const QString& id, qint64 hidUsage,
                                      const QSet<KeyboardModifier>& modifiers) {
    if (!_display || modifiers.contains(KeyboardModifier::fn))
        return false;
    auto* display = static_cast<Display*>(_display);
    const KeySym sym = X11KeyTable::keySymOf(hidUsage);
    if (sym == NoSymbol)
        return false;
    const KeyCode keycode = XKeysymToKeycode(display, sym);
    // Keycode 0 means AnyKey to XGrabKey, so going on would grab the whole keyboard.
    if (keycode == 0)
        return false;
    unsigned mask = 0;
    for (const KeyboardModifier modifier : modifiers) {
        switch (modifier) {
            case KeyboardModifier::alt:
                mask |= Mod1Mask;
                break;
            case KeyboardModifier::capsLock:
                mask |= LockMask;
                break;
            case KeyboardModifier::control:
                mask |= ControlMask;
                break;
            case KeyboardModifier::meta:
                mask |= Mod4Mask;
                break;
            case KeyboardModifier::shift:
                mask |= ShiftMask;
                break;
            // Refused at the top; the case only completes the switch.
            case KeyboardModifier::fn:
                break;
        }
    }
    // Found at the first grab, not at start: the search asks the X server for its keyboard map.
    if (!_numLockMask)
        _numLockMask = findNumLockMask(display);
    // The same combination with Caps Lock or Num Lock on.
    QList<unsigned> variants{0, _numLockMask};
    // X compares the modifier state of a grab exactly, so each lock state needs its own grab. With
    // Num Lock on Mod2, Ctrl+Shift (5) is grabbed as 5, 21, 7 and 23. If Caps Lock is itself part
    // of the combination, the first two variants are enough.
    if (!(mask & LockMask))
        variants << LockMask << (LockMask | _numLockMask);
    // Errors of earlier requests arrive now and go to the previous handler, not into our flag.
    XSync(display, False);
    grabFailed = false;
    XErrorHandler previous = XSetErrorHandler(recordGrabError);
    for (const unsigned extra : variants)
        XGrabKey(display, keycode, mask | extra, _root, False, GrabModeAsync, GrabModeAsync);
    // Grab errors come back asynchronously; this waits for them while our handler is still
    // installed. The handler is process-wide, so it is put back at once.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (grabFailed) {
        // Another client holds it: release what we got.
        for (const unsigned extra : variants)
            XUngrabKey(display, keycode, mask | extra, _root);
        XSync(display, False);
        return false;
    }
    // The mask is kept without the lock variants; unregisterAll adds them again.
    _grabs.append({id, keycode, mask});
    return true;
}

void X11HotKeyService::unregisterAll() {
    if (!_display) {
        _grabs.clear();
        return;
    }
    auto* display = static_cast<Display*>(_display);
    for (const Grab& grab : std::as_const(_grabs)) {
        // A grab that includes Caps Lock simply repeats two combinations here.
        for (const unsigned extra : {0u, _numLockMask, unsigned(LockMask), LockMask | _numLockMask})
            XUngrabKey(display, grab.keycode, grab.mask | extra, _root);
    }
    XSync(display, False);
    _grabs.clear();
}

bool X11HotKeyService::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is masked off before the type
    // is compared.
    if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
        return false;
    auto* press = static_cast<xcb_key_press_event_t*>(message);
    if (press->root != _root || press->event != _root)
        return false;
    // Lock keys and mouse buttons are left out of the comparison. Ctrl+Alt with Num Lock on Mod2
    // arrives as 0x1c and is reduced to 0x0c, the stored mask. A hotkey that includes Caps Lock is
    // checked for it separately.
    const unsigned relevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
    for (const Grab& grab : std::as_const(_grabs)) {
        const unsigned wanted = grab.mask & relevant;
        if (grab.keycode == press->detail && (press->state & relevant) == wanted &&
            (!(grab.mask & LockMask) || (press->state & LockMask))) {
            // Copied because the handler may call unregisterAll, which clears the list. For the
            // same reason the loop is left straight after the call.
            const QString id = grab.id;
            if (_handler)
                _handler(id);
            return true;
        }
    }
    return false;
}

}  // namespace ostrune
