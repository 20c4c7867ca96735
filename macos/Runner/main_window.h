#pragma once

#include <QMainWindow>

namespace ostrune {

// The application's one window. The host never shows it: it starts hidden, and the application
// shows it after its first frame unless it launches silently. The window service moves, sizes,
// shows and hides it through WindowControl. The application's root becomes its central widget,
// which leaves the window's frame as it was.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize kInitialSize{680, 580};

    explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace ostrune
