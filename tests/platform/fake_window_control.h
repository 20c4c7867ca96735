/*
 * Stands in for the real window in tests: operations are recorded as lines in calls, and some of
 * them also update the state that the getters return. The getters themselves leave no line. No
 * operation calls a listener; a test brings an event about through raise, and lets the window
 * become ready by calling pendingReady itself.
 */
#pragma once

#include <QStringList>

#include "platform/window_control.h"

namespace ostrune::test {

// Records every operation as a line and lets a test raise the window's events.
class FakeWindowControl : public WindowControl {
public:
    QStringList calls;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    QSizeF currentSize;
    QPointF currentPosition;
    QList<WindowControlListener*> listeners;
    std::function<void()> pendingReady;

    void ensureInitialized() override { calls << "init"; }
    void setSize(QSizeF s) override {
        currentSize = s;
        calls << QStringLiteral("size %1x%2").arg(s.width()).arg(s.height());
    }
    void setMinimumSize(QSizeF s) override {
        calls << QStringLiteral("minimum %1x%2").arg(s.width()).arg(s.height());
    }
    void setTitleBarHidden(bool hidden) override {
        // The flag is written as 1 or 0, so hiding the title bar gives "titleBarHidden 1".
        calls << QStringLiteral("titleBarHidden %1").arg(hidden);
    }
    void setMaximizable(bool m) override { calls << QStringLiteral("maximizable %1").arg(m); }
    void setPreventClose(bool p) override { calls << QStringLiteral("preventClose %1").arg(p); }
    void waitUntilReadyToShow(std::function<void()> ready) override {
        calls << "waitReady";
        // Kept, not called, so a test can look at what happens before the window is ready. A
        // second call replaces the first callback.
        pendingReady = std::move(ready);
    }
    void setNormalState() override { calls << "normal"; }
    void show() override {
        visible = true;
        calls << "show";
    }
    void hide() override {
        visible = false;
        calls << "hide";
    }
    void focus() override { calls << "focus"; }
    bool isMinimized() const override { return minimized; }
    void restore() override {
        minimized = false;
        calls << "restore";
    }
    void setSkipTaskbar(bool skip) override { calls << QStringLiteral("skipTaskbar %1").arg(skip); }
    void close() override { calls << "close"; }
    bool isVisible() const override { return visible; }
    bool isMaximized() const override { return maximized; }
    void maximize() override {
        maximized = true;
        calls << "maximize";
    }
    void unmaximize() override {
        maximized = false;
        calls << "unmaximize";
    }
    void startDragging() override { calls << "drag"; }
    QSizeF size() const override { return currentSize; }
    QPointF position() const override { return currentPosition; }
    void addListener(WindowControlListener* l) override { listeners.append(l); }
    void removeListener(WindowControlListener* l) override { listeners.removeAll(l); }

    template <typename F>
    void raise(F f) {
        // Goes over a copy, so a listener may add or remove listeners while it is called. One
        // removed before its turn is still called, so it has to live until then.
        for (WindowControlListener* l : QList<WindowControlListener*>(listeners))
            f(l);
    }
};

}  // namespace ostrune::test
