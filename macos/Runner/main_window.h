#pragma once

#include <QMainWindow>

namespace ostrune {

// The application's one window. The host never shows it: it starts hidden, and the application
// shows it after its first frame unless it launches silently. The window service moves, sizes,
// shows and hides it through WindowControl.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kInitialSize{680, 580};

    explicit MainWindow(QWidget* parent = nullptr);

    // Makes root the window's content; the window keeps the frame it had before.
    void setContent(QWidget* root);
};

}  // namespace ostrune
