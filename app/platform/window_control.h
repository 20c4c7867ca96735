#pragma once

#include <QPointF>
#include <QSizeF>
#include <functional>

namespace ostrune {

// Events of the main window, delivered on the interface thread.
class WindowControlListener {
public:
    virtual ~WindowControlListener() = default;
    // The close button while close is prevented.
    virtual void onWindowClose() {}
    virtual void onWindowFocus() {}
    virtual void onWindowMinimize() {}
    virtual void onWindowRestore() {}
    virtual void onWindowResized() {}
    virtual void onWindowMoved() {}
};

// The operations on the main window that the window service needs. Sizes are logical pixels.
class WindowControl {
public:
    virtual ~WindowControl() = default;

    virtual void ensureInitialized() = 0;
    virtual void setSize(QSizeF size) = 0;
    virtual void setMinimumSize(QSizeF size) = 0;
    // A hidden title bar keeps the window buttons visible.
    virtual void setTitleBarHidden(bool hidden) = 0;
    virtual void setMaximizable(bool maximizable) = 0;
    virtual void setPreventClose(bool prevent) = 0;
    // Runs once the window can be shown (at once when it already can).
    virtual void waitUntilReadyToShow(std::function<void()> ready) = 0;
    // Leaves full-screen, maximised and minimised states.
    virtual void setNormalState() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual bool isMinimized() const = 0;
    virtual void restore() = 0;
    virtual void setSkipTaskbar(bool skip) = 0;
    virtual void close() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isMaximized() const = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual void startDragging() = 0;
    virtual QSizeF size() const = 0;
    virtual QPointF position() const = 0;

    virtual void addListener(WindowControlListener* listener) = 0;
    virtual void removeListener(WindowControlListener* listener) = 0;
};

}  // namespace ostrune
