/*
 * Carries out window operations on a main window and reports its events to listeners. Calls go
 * straight to the widget; the way back is the event filter set in the constructor, which turns
 * close, activation, state, resize and move events into notify() calls. A close is held back while
 * _preventClose is set, unless close() itself raised it. The guarded pointer makes calls do
 * nothing or return a default once the window is gone.
 */
#include "platform/ui/qt_window_control.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <cmath>

namespace ostrune {

namespace {
// Halves round away from zero: 799.5 by 600.4 becomes 800 by 600.
QSize roundedSize(QSizeF size) {
    return QSize(int(std::lround(size.width())), int(std::lround(size.height())));
}
}  // namespace

QtWindowControl::QtWindowControl(QMainWindow* window) : QObject(window), _window(window) {
    window->installEventFilter(this);
}

void QtWindowControl::setSize(QSizeF size) {
    if (_window)
        _window->resize(roundedSize(size));
}

void QtWindowControl::setMinimumSize(QSizeF size) {
    if (_window)
        _window->setMinimumSize(roundedSize(size));
}

// Qt hides a visible window when its flags change, so it has to be shown again afterwards.
void QtWindowControl::setMaximizable(bool maximizable) {
    if (_window)
        _window->setWindowFlag(Qt::WindowMaximizeButtonHint, maximizable);
}

// The call is tied to this object: if it is destroyed first, ready does not run.
void QtWindowControl::waitUntilReadyToShow(std::function<void()> ready) {
    // The widget can be shown once the event loop runs; before that it is being set up.
    QMetaObject::invokeMethod(this, std::move(ready), Qt::QueuedConnection);
}

void QtWindowControl::setNormalState() {
    if (_window)
        _window->setWindowState(Qt::WindowNoState);
}

void QtWindowControl::show() {
    if (!_window)
        return;
    _window->show();
    _window->raise();
}

void QtWindowControl::hide() {
    if (_window)
        _window->hide();
}

void QtWindowControl::focus() {
    if (_window)
        _window->activateWindow();
}

bool QtWindowControl::isMinimized() const {
    return _window && _window->isMinimized();
}

void QtWindowControl::restore() {
    // Clears only the minimized bit, so a window that was maximized before comes back maximized.
    if (_window)
        _window->setWindowState(_window->windowState() & ~Qt::WindowMinimized);
}

void QtWindowControl::close() {
    if (!_window)
        return;
    // The way out of the process: close for real even while close is prevented.
    _closing = true;
    _window->close();
    // Only this one close passes; later ones are held back again while close is prevented.
    _closing = false;
}

bool QtWindowControl::isVisible() const {
    return _window && _window->isVisible();
}

bool QtWindowControl::isMaximized() const {
    return _window && _window->isMaximized();
}

void QtWindowControl::maximize() {
    if (_window)
        _window->showMaximized();
}

void QtWindowControl::unmaximize() {
    if (_window)
        _window->showNormal();
}

void QtWindowControl::startDragging() {
    // A widget has no window handle until its native window has been created.
    if (_window && _window->windowHandle())
        _window->windowHandle()->startSystemMove();
}

QSizeF QtWindowControl::size() const {
    // Without a window this is Qt's invalid size, -1 by -1, not zero.
    return _window ? QSizeF(_window->size()) : QSizeF();
}

QPointF QtWindowControl::position() const {
    return _window ? QPointF(_window->pos()) : QPointF();
}

void QtWindowControl::addListener(WindowControlListener* listener) {
    if (!_listeners.contains(listener))
        _listeners.append(listener);
}

void QtWindowControl::removeListener(WindowControlListener* listener) {
    _listeners.removeAll(listener);
}

template <typename F>
void QtWindowControl::notify(F f) {
    // The copy lets a listener add or remove listeners during the call; one removed before its
    // turn is skipped.
    const QList<WindowControlListener*> listeners = _listeners;
    for (WindowControlListener* listener : listeners) {
        if (_listeners.contains(listener))
            f(listener);
    }
}

bool QtWindowControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched != _window)
        return false;
    switch (event->type()) {
        case QEvent::Close:
            if (_preventClose && !_closing) {
                event->ignore();
                notify([](WindowControlListener* l) { l->onWindowClose(); });
                // True keeps the event from the window, so it stays open and the listeners decide
                // what follows.
                return true;
            }
            break;
        case QEvent::WindowActivate:
            notify([](WindowControlListener* l) { l->onWindowFocus(); });
            break;
        case QEvent::WindowStateChange: {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            const bool was = change->oldState().testFlag(Qt::WindowMinimized);
            const bool now = _window->windowState().testFlag(Qt::WindowMinimized);
            // Only a change of the minimized bit counts: going from normal to maximized notifies
            // neither.
            if (!was && now)
                notify([](WindowControlListener* l) { l->onWindowMinimize(); });
            else if (was && !now)
                notify([](WindowControlListener* l) { l->onWindowRestore(); });
            break;
        }
        case QEvent::Resize:
            notify([](WindowControlListener* l) { l->onWindowResized(); });
            break;
        case QEvent::Move:
            notify([](WindowControlListener* l) { l->onWindowMoved(); });
            break;
        default:
            break;
    }
    // False lets the window handle the event as usual.
    return false;
}

}  // namespace ostrune
