#include "main_window.h"

namespace ostrune {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Ostrune"));
    resize(kInitialSize);
}

void MainWindow::setContent(QWidget* root) {
    // A content with its own size hint would otherwise resize the window on its first show.
    const QRect frame = geometry();
    setCentralWidget(root);
    setGeometry(frame);
}

}  // namespace ostrune
