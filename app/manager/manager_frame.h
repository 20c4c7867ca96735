#pragma once

#include <QPointer>
#include <QWidget>

namespace ostrune {

// What every desktop manager looks like: no view of its own, its one child shown unchanged and
// filling it, so the root can stack the managers around the pages.
class ManagerFrame : public QWidget {
    Q_OBJECT
public:
    ManagerFrame(QWidget* child, QWidget* parent);
    ~ManagerFrame() override;

    QWidget* child() const { return _child; }

private:
    QPointer<QWidget> _child;
};

}  // namespace ostrune
