/*
 * Turns off Qt's quit on last window closed, and answers the system's reopen requests. The
 * registered handler gathers the top-level windows afresh at each request, so windows made later
 * are found too.
 */
#include "app_delegate.h"

#include <QApplication>
#include <QWidget>

namespace ostrune {

AppDelegate::AppDelegate(QGuiApplication& app) {
    app.setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows,
                                                const QList<QWidget*>& windows) {
    if (hasVisibleWindows)
        return true;
    for (QWidget* window : windows) {
        if (!window->isVisible())
            window->show();
        window->raise();
        window->activateWindow();
    }
    // Also reached with an empty list, so the request counts as handled even when no window was
    // shown.
    return true;
}

void AppDelegate::listenForReopen(ReopenSource& source) {
    // The handler keeps a bare pointer to this delegate, which must therefore live as long as the
    // source may call it.
    source.setHandler([this](bool hasVisibleWindows) {
        QList<QWidget*> windows;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Menus, tool tips and other popups are no windows the user brings back.
            if (widget->windowType() == Qt::Window)
                windows << widget;
        }
        return applicationShouldHandleReopen(hasVisibleWindows, windows);
    });
}

}  // namespace ostrune
