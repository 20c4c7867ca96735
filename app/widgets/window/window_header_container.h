#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

namespace ostrune {

namespace rx {
class Container;
}
class WindowControl;
class WindowHeader;

// Puts the header above the child in the narrow layout on systems newer than 10; otherwise
// shows the child alone. Follows both values.
class WindowHeaderContainer : public QWidget {
    Q_OBJECT
public:
    WindowHeaderContainer(rx::Container& container, WindowControl& control, QWidget* child,
                          QWidget* parent = nullptr);
    ~WindowHeaderContainer() override;

    // nullptr while no header shows.
    WindowHeader* header() const { return _header; }
    QWidget* child() const { return _child; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void layoutChildren();

    struct Subscriptions;
    rx::Container& _container;
    WindowControl& _control;
    QPointer<QWidget> _child;
    WindowHeader* _header = nullptr;
    std::unique_ptr<Subscriptions> _subscriptions;
};

}  // namespace ostrune
