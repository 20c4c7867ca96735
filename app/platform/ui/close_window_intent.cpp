/*
 * Builds the close shortcut as a child of the window it serves, so the shortcut and its connection
 * end with that window.
 */
#include "platform/ui/close_window_intent.h"

#include <QShortcut>
#include <QWidget>

namespace ostrune {

QKeySequence controlSingleActivator() {
    return QKeySequence(Qt::CTRL | Qt::Key_W);
}

QShortcut* installCloseWindowIntent(QWidget* window, std::function<void()> backOrExit) {
    auto* shortcut = new QShortcut(controlSingleActivator(), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [backOrExit = std::move(backOrExit)] {
        // An empty function is allowed; the key press then does nothing.
        if (backOrExit)
            backOrExit();
    });
    return shortcut;
}

}  // namespace ostrune
