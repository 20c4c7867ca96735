/*
 * Keeps a transparent widget over the whole window and cuts it, by a mask, to the rectangles of
 * its children that are not hidden. It filters the window's events to follow its size and stay on
 * top, and its children's events to rebuild the mask when one moves, resizes, shows or hides.
 */
#include "widgets/navigation/overlay_layer.h"

#include <QChildEvent>
#include <QRegion>

namespace ostrune {

namespace {
// Wholly outside the layer: a mask that lets every point through.
const QRegion& emptyArea() {
    static const QRegion region(-2, -2, 1, 1);
    return region;
}
}  // namespace

OverlayLayer* OverlayLayer::of(QWidget* window) {
    // Any widget of the window will do as the argument.
    window = window->window();
    if (auto* layer = window->findChild<OverlayLayer*>(QString(), Qt::FindDirectChildrenOnly))
        return layer;
    return new OverlayLayer(window);
}

OverlayLayer::OverlayLayer(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(window->rect());
    window->installEventFilter(this);
    updateMask();
    show();
    raise();
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        // Whatever the window gains later still lies under the layer.
        if (event->type() == QEvent::ChildAdded)
            raise();
    } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
               event->type() == QEvent::Show || event->type() == QEvent::Hide) {
        updateMask();
    }
    return QWidget::eventFilter(watched, event);
}

bool OverlayLayer::event(QEvent* event) {
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        auto* child = static_cast<QChildEvent*>(event)->child();
        if (event->type() == QEvent::ChildAdded && child->isWidgetType())
            child->installEventFilter(this);
        // A new child is normally still hidden here and adds nothing yet; its Show event brings it
        // into the mask.
        updateMask();
    }
    return QWidget::event(event);
}

void OverlayLayer::updateMask() {
    QRegion area;
    for (QObject* object : children()) {
        if (!object->isWidgetType())
            continue;
        auto* child = static_cast<QWidget*>(object);
        // isHidden, not isVisible, which would be false for children while the window itself is
        // not shown.
        if (!child->isHidden())
            area += child->geometry();
    }
    // setMask takes an empty region as no mask at all, and the layer would then catch the pointer
    // everywhere.
    setMask(area.isEmpty() ? emptyArea() : area);
}

}  // namespace ostrune
