/*
 * Drives an X server with synthetic pointer and keyboard input over one display connection, opened
 * in the constructor and closed in the destructor. Text and named keys both end up in tap(), which
 * turns a keysym into a keycode and adds shift where the layout needs it. Each gesture finishes
 * with flush(), so the server has processed it before the call returns.
 */
#include "x_input.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace ostrune::test {

namespace {
Display* dpy(void* display) {
    return static_cast<Display*>(display);
}
}  // namespace

XInput::XInput(const QString& display) {
    const QByteArray name = display.toLatin1();
    // A null name makes Xlib fall back to DISPLAY; otherwise the pointer reaches into name, which
    // must outlive the call.
    _display = XOpenDisplay(display.isEmpty() ? nullptr : name.constData());
    if (!_display)
        return;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    _valid = XTestQueryExtension(dpy(_display), &event, &error, &major, &minor);
}

XInput::~XInput() {
    if (_display)
        XCloseDisplay(dpy(_display));
}

void XInput::flush() {
    // XSync waits until the server has processed the requests; False keeps events already queued.
    XSync(dpy(_display), False);
}

void XInput::moveTo(QPoint global) {
    if (!_valid)
        return;
    XTestFakeMotionEvent(dpy(_display), -1, global.x(), global.y(), CurrentTime);
    flush();
}

void XInput::click(QPoint global, unsigned int button) {
    if (!_valid)
        return;
    moveTo(global);
    XTestFakeButtonEvent(dpy(_display), button, True, CurrentTime);
    flush();
    XTestFakeButtonEvent(dpy(_display), button, False, CurrentTime);
    flush();
}

bool XInput::tap(unsigned long keysym) {
    if (!_valid)
        return false;
    const KeyCode code = XKeysymToKeycode(dpy(_display), keysym);
    // Keycode 0 means that no key on the current map produces this keysym.
    if (code == 0)
        return false;
    // A character on the shifted level needs shift held.
    const bool shifted = XkbKeycodeToKeysym(dpy(_display), code, 0, 0) != keysym &&
                         XkbKeycodeToKeysym(dpy(_display), code, 0, 1) == keysym;
    const KeyCode shift = XKeysymToKeycode(dpy(_display), XK_Shift_L);
    if (shifted)
        XTestFakeKeyEvent(dpy(_display), shift, True, CurrentTime);
    XTestFakeKeyEvent(dpy(_display), code, True, CurrentTime);
    XTestFakeKeyEvent(dpy(_display), code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent(dpy(_display), shift, False, CurrentTime);
    flush();
    return true;
}

bool XInput::type(const QString& text) {
    bool all = true;
    for (const QChar c : text) {
        // Latin-1 characters are their own keysyms; others get the Unicode offset, so U+20AC
        // becomes 0x010020AC.
        const unsigned long keysym = c == u'\n'            ? XK_Return
                                     : c.unicode() < 0x100 ? c.unicode()
                                                           : 0x01000000UL + c.unicode();
        // tap() stands left of && so that later characters are still typed after a failure.
        all = tap(keysym) && all;
    }
    return all;
}

bool XInput::key(const char* keysymName) {
    const KeySym keysym = XStringToKeysym(keysymName);
    return keysym != NoSymbol && tap(keysym);
}

QPoint XInput::origin(unsigned long window) const {
    if (!_display)
        return {};
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(dpy(_display), window, DefaultRootWindow(dpy(_display)), 0, 0, &x, &y,
                          &child);
    return {x, y};
}

}  // namespace ostrune::test
