/*
 * Places one child by hand, without a QLayout, taking its size from the child's own limits and
 * this widget's height. Resizes, layout requests, progress changes and a new callback all lead to
 * layoutChild(). That moves the child, and reports its size only when it differs from the last
 * one.
 */
#include "widgets/navigation/side_sheet_layout_with_size_listener.h"

#include <QEvent>
#include <cmath>

namespace ostrune {

SideSheetLayoutWithSizeListener::SideSheetLayoutWithSizeListener(QWidget* child,
                                                                 SizeChanged onSizeChanged,
                                                                 double progress, QWidget* parent)
    : QWidget(parent),
      _child(child),
      _onSizeChanged(std::move(onSizeChanged)),
      _progress(progress) {
    if (_child)
        _child->setParent(this);
}

void SideSheetLayoutWithSizeListener::setProgress(double progress) {
    if (progress == _progress)
        return;
    _progress = progress;
    layoutChild();
}

// A new callback is not told a size already recorded; it hears the next change.
void SideSheetLayoutWithSizeListener::setSizeChanged(SizeChanged onSizeChanged) {
    _onSizeChanged = std::move(onSizeChanged);
    layoutChild();
}

QSize SideSheetLayoutWithSizeListener::childSizeFor(QSize own) const {
    if (!_child)
        return {0, 0};
    // The width is unbounded here: the panel's own maximum decides it.
    const int width = _child->maximumWidth() < QWIDGETSIZE_MAX ? _child->maximumWidth()
                                                               : _child->sizeHint().width();
    // The upper bound is raised to the minimum because clamp needs ordered bounds. Height 600 with
    // limits 0 and 400 gives 400.
    const int height = std::clamp(own.height(), _child->minimumHeight(),
                                  std::max(_child->minimumHeight(), _child->maximumHeight()));
    return {std::max(width, _child->minimumWidth()), height};
}

QRect SideSheetLayoutWithSizeListener::childRectFor(QSize own) const {
    const QSize size = childSizeFor(own);
    // With own width 1000 and a panel of 300, progress 0 gives x 1000, 0.5 gives 850 and 1 gives
    // 700.
    const int x = static_cast<int>(std::lround(own.width() - size.width() * _progress));
    return {QPoint(x, 0), size};
}

void SideSheetLayoutWithSizeListener::layoutChild() {
    if (!_child || !_sized)
        return;
    const QRect r = childRectFor(size());
    if (_child->geometry() != r)
        _child->setGeometry(r);
    // Sliding changes only x, so it reports nothing. The size is stored before the call, so a
    // layout started by the callback does not report it twice.
    if (r.size() != _lastSize) {
        _lastSize = r.size();
        if (_onSizeChanged)
            _onSizeChanged(_lastSize);
    }
}

void SideSheetLayoutWithSizeListener::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _sized = true;
    layoutChild();
}

bool SideSheetLayoutWithSizeListener::event(QEvent* event) {
    // A panel whose limits change asks its parent (this) for a new layout.
    if (event->type() == QEvent::LayoutRequest)
        layoutChild();
    return QWidget::event(event);
}

}  // namespace ostrune
