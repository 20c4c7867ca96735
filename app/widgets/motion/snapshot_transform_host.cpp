#include "widgets/motion/snapshot_transform_host.h"

#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>

namespace ostrune {

namespace {

// A mask wholly outside the widget: nothing of it is painted or hit, while it keeps its
// geometry, visibility and focus.
const QRegion& nothingMask() {
    static const QRegion region(-2, -2, 1, 1);
    return region;
}

QPointF anchorOf(const QRectF& box, Qt::Alignment alignment) {
    double x = box.center().x();
    double y = box.center().y();
    if (alignment & Qt::AlignLeft)
        x = box.left();
    if (alignment & Qt::AlignRight)
        x = box.right();
    if (alignment & Qt::AlignTop)
        y = box.top();
    if (alignment & Qt::AlignBottom)
        y = box.bottom();
    return {x, y};
}

}  // namespace

bool SnapshotTransform::isIdentity() const {
    return scale == 1.0 && std::fmod(turns, 1.0) == 0.0 && translation.isNull() &&
           fractionalTranslation.isNull() && opacity == 1.0;
}

SnapshotTransformHost::SnapshotTransformHost(QWidget* parent)
    : QWidget(parent), _layout(new QVBoxLayout(this)) {
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(0);
}

void SnapshotTransformHost::setChild(QWidget* child, Qt::Alignment alignment) {
    if (child == _child) {
        if (child)
            _layout->setAlignment(child, alignment);
        return;
    }
    const bool snapshot = _snapshotMode;
    if (snapshot)
        leaveSnapshotMode();
    delete _child.data();
    _child = child;
    if (child)
        _layout->addWidget(child, 0, alignment);
    if (snapshot)
        enterSnapshotMode();
}

void SnapshotTransformHost::setSnapshotTransform(const SnapshotTransform& transform) {
    if (transform == _transform)
        return;
    _transform = transform;
    if (_transform.isIdentity()) {
        leaveSnapshotMode();
    } else {
        enterSnapshotMode();
        update();
    }
}

void SnapshotTransformHost::updateSnapshot() {
    _snapshot = QPixmap();
    if (_snapshotMode)
        update();
}

QTransform SnapshotTransformHost::paintTransform() const {
    if (!_child)
        return {};
    const QRectF box = _child->geometry();
    const QPointF anchor = anchorOf(box, _transform.scaleAlignment);
    const QPointF centre = box.center();
    const QPointF shift =
        _transform.translation + QPointF(_transform.fractionalTranslation.x() * box.width(),
                                         _transform.fractionalTranslation.y() * box.height());
    // Outermost first: the last step named is the first applied to a point.
    QTransform t;
    t.translate(shift.x(), shift.y());
    t.translate(anchor.x(), anchor.y());
    t.scale(_transform.scale, _transform.scale);
    t.translate(-anchor.x(), -anchor.y());
    t.translate(centre.x(), centre.y());
    t.rotate(_transform.turns * 360.0);
    t.translate(-centre.x(), -centre.y());
    return t;
}

void SnapshotTransformHost::enterSnapshotMode() {
    if (_snapshotMode || !_child)
        return;
    _snapshotMode = true;
    _snapshot = QPixmap();
    _child->setMask(nothingMask());
}

void SnapshotTransformHost::leaveSnapshotMode() {
    if (!_snapshotMode)
        return;
    _snapshotMode = false;
    _snapshot = QPixmap();
    if (_child)
        _child->clearMask();
    update();
}

void SnapshotTransformHost::grabChild() {
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(_child->size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // No window background: a child that paints no background stays see-through.
    _child->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
    _snapshot = pixmap;
}

void SnapshotTransformHost::paintEvent(QPaintEvent*) {
    if (!_snapshotMode || !_child || _transform.opacity <= 0.0)
        return;
    if (_snapshot.isNull())
        grabChild();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(_transform.opacity);
    painter.setTransform(paintTransform());
    painter.drawPixmap(_child->pos(), _snapshot);
}

}  // namespace ostrune
