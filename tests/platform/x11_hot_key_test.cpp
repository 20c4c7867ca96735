#include "platform/ui/x11_hot_key_service.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "wait_until.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace ostrune;

namespace {

void pressThroughXTest(Display* display, KeySym modifier, KeySym key) {
    const KeyCode mod = XKeysymToKeycode(display, modifier);
    const KeyCode code = XKeysymToKeycode(display, key);
    XTestFakeKeyEvent(display, mod, True, 0);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    XTestFakeKeyEvent(display, mod, False, 0);
    XFlush(display);
}

// A real X server: a grabbed combination pressed through XTEST reaches the handler, and stops
// doing so once everything is unregistered.
TEST(X11HotKeyTest, GrabbedCombinationReachesTheHandler) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    Display* tester = XOpenDisplay(nullptr);
    ASSERT_NE(tester, nullptr);

    X11HotKeyService service;
    QStringList pressed;
    service.setKeyDownHandler([&](const QString& id) { pressed << id; });
    ASSERT_TRUE(
        service.registerHotKey(QStringLiteral("k"), 0x0007000e, {KeyboardModifier::control}));
    // Fn has no X11 modifier; keys outside the table have no key symbol.
    EXPECT_FALSE(service.registerHotKey(QStringLiteral("fn"), 0x0007000e,
                                        {KeyboardModifier::fn, KeyboardModifier::control}));
    EXPECT_FALSE(
        service.registerHotKey(QStringLiteral("x"), 0x00070068, {KeyboardModifier::control}));

    pressThroughXTest(tester, XK_Control_L, XK_k);
    EXPECT_TRUE(test::waitUntil([&] { return !pressed.isEmpty(); }));
    EXPECT_EQ(pressed, QStringList({"k"}));

    service.unregisterAll();
    pressThroughXTest(tester, XK_Control_L, XK_k);
    // Give the server time to deliver a press that must not come.
    EXPECT_FALSE(
        test::waitUntil([&] { return pressed.size() > 1; }, std::chrono::milliseconds(500)));
    XCloseDisplay(tester);
}

}  // namespace
