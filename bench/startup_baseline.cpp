#include <QApplication>
#include <QLabel>
#include <QMainWindow>

// The least a Qt window of the same kind does: the yardstick of the host's start-up.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Ostrune"));
    window.setCentralWidget(new QLabel(QStringLiteral("Ostrune")));
    window.resize(680, 580);
    window.show();
    return app.exec();
}
