/*
 * Gives the main window its title and its initial size.
 */
#include "main_window.h"

namespace ostrune {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Ostrune"));
    resize(kInitialSize);
}

}  // namespace ostrune
