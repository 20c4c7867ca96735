#pragma once

#include <QKeySequence>
#include <functional>

class QShortcut;
class QWidget;

namespace ostrune {

// The in-window close combination: Ctrl+W (Qt maps Ctrl to Command on macOS).
QKeySequence controlSingleActivator();

// Binds the close combination inside window to an action (back, or exit). Not a global
// hotkey: it works only while the window has the keyboard focus.
QShortcut* installCloseWindowIntent(QWidget* window, std::function<void()> backOrExit);

}  // namespace ostrune
