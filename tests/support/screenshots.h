#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class QWidget;

namespace ostrune::test {

// Writes the image to <build>/screenshots/<folder>/<name>.png for people to look at; returns
// the path, or an empty text when it could not be written.
QString saveScreenshot(const QString& folder, const QString& name, const QImage& image);

// Frames side by side on white, each captioned underneath.
QImage strip(const QList<QImage>& frames, const QStringList& captions);

// Shows the window and waits (real time, up to timeoutMs) until the server has exposed it.
bool showAndWaitExposed(QWidget* window, int timeoutMs = 5000);

// The window's pixels as the display server has them, after a synchronous repaint.
QImage grabFromScreen(QWidget* window);

}  // namespace ostrune::test
