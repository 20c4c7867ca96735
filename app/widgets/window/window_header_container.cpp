/*
 * Shows or removes a header strip above a child widget as two provider values change. Both
 * listeners and the constructor go through rebuild, which creates or deletes the header and then
 * places the widgets; a resize only places them again. _header is non-null exactly while a header
 * exists.
 */
#include "widgets/window/window_header_container.h"

#include <QResizeEvent>

#include "providers/runtime.h"
#include "rx/rx.h"
#include "widgets/window/window_header.h"

namespace ostrune {

struct WindowHeaderContainer::Subscriptions {
    rx::Subscription<qint64> version;
    rx::Subscription<bool> mobile;
};

WindowHeaderContainer::WindowHeaderContainer(rx::Container& container, WindowControl& control,
                                             QWidget* child, QWidget* parent)
    : QWidget(parent), _container(container), _control(control), _child(child) {
    // Reparenting makes this widget the child's owner under Qt's rules. If the child is deleted
    // earlier, the QPointer turns null and layoutChildren does nothing.
    _child->setParent(this);
    _subscriptions = std::make_unique<Subscriptions>(Subscriptions{
        _container.listen(versionProvider, [this](qint64) { rebuild(); }),
        _container.listen(isMobileViewProvider, [this](bool) { rebuild(); }),
    });
    rebuild();
}

WindowHeaderContainer::~WindowHeaderContainer() = default;

void WindowHeaderContainer::rebuild() {
    // The comparison is strict, so version 10 itself gets no header.
    const bool wanted =
        _container.read(versionProvider) > 10 && _container.read(isMobileViewProvider);
    if (wanted && !_header) {
        _header = new WindowHeader(_control, this);
        // A widget added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        _header->show();
    } else if (!wanted && _header) {
        delete _header;
        _header = nullptr;
    }
    layoutChildren();
}

void WindowHeaderContainer::layoutChildren() {
    if (!_child)
        return;
    if (_header) {
        _header->setGeometry(0, 0, width(), WindowHeader::kHeaderHeight);
        // At a height of 600 the child gets y = 28 and height 572; below 28 the height is held at
        // 0 instead of going negative.
        _child->setGeometry(0, WindowHeader::kHeaderHeight, width(),
                            qMax(0, height() - WindowHeader::kHeaderHeight));
        _header->raise();
    } else {
        _child->setGeometry(rect());
    }
}

void WindowHeaderContainer::resizeEvent(QResizeEvent*) {
    layoutChildren();
}

}  // namespace ostrune
