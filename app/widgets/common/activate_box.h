#pragma once

#include <QWidget>

namespace ostrune {

// While not active the child is still drawn but takes no pointer input.
class ActivateBox final : public QWidget {
    Q_OBJECT
public:
    ActivateBox(QWidget* child, bool active, QWidget* parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return _active; }
    QWidget* child() const { return _child; }

private:
    QWidget* _child;
    bool _active;
};

}  // namespace ostrune
