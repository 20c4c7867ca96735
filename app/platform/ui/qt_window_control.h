/*
 * Maps an abstract window interface onto one Qt main window and reports that window's events to
 * registered listeners. Operations with empty bodies have no effect here. Two flags decide whether
 * a close request goes through: _preventClose holds it back, and _closing overrides that for
 * close().
 */
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include "platform/window_control.h"

class QMainWindow;

namespace ostrune {

// The window operations over the host's main window. On Linux the title bar stays as the
// window manager draws it and skip-taskbar does nothing.
class QtWindowControl : public QObject, public WindowControl {
    Q_OBJECT
public:
    // window must not be null; it becomes the parent and deletes this object.
    explicit QtWindowControl(QMainWindow* window);

    void ensureInitialized() override {}
    void setSize(QSizeF size) override;
    void setMinimumSize(QSizeF size) override;
    void setTitleBarHidden(bool) override {}
    void setMaximizable(bool maximizable) override;
    void setPreventClose(bool prevent) override { _preventClose = prevent; }
    void waitUntilReadyToShow(std::function<void()> ready) override;
    void setNormalState() override;
    void show() override;
    void hide() override;
    void focus() override;
    bool isMinimized() const override;
    void restore() override;
    void setSkipTaskbar(bool) override {}
    void close() override;
    bool isVisible() const override;
    bool isMaximized() const override;
    void maximize() override;
    void unmaximize() override;
    void startDragging() override;
    QSizeF size() const override;
    QPointF position() const override;
    void addListener(WindowControlListener* listener) override;
    void removeListener(WindowControlListener* listener) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Defined in the .cpp file, so it can only be called there.
    template <typename F>
    void notify(F f);

    // Turns null when the window is destroyed.
    QPointer<QMainWindow> _window;
    // Not owned: a listener has to be removed before it is destroyed.
    QList<WindowControlListener*> _listeners;
    bool _preventClose = false;
    bool _closing = false;
};

}  // namespace ostrune
