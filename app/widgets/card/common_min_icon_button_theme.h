#pragma once

#include <QWidget>

namespace ostrune {

// Makes the icon buttons inside its child compact: 4 of padding at the sides, none above and
// below, and icons of 20 (scaled).
class CommonMinIconButtonTheme final : public QWidget {
    Q_OBJECT
public:
    explicit CommonMinIconButtonTheme(QWidget* child, QWidget* parent = nullptr);

    QWidget* child() const { return _child; }

protected:
    bool event(QEvent* event) override;

private:
    void applyToButtons();

    QWidget* _child;
};

}  // namespace ostrune
