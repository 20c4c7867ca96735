#include "widgets/motion/snapshot_transform_host.h"

#include <QGraphicsEffect>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace ostrune {

namespace {

// A mask wholly outside the widget: nothing of it is painted or hit, while it keeps its
// geometry, visibility and focus.
const QRegion& nothingMask() {
    static const QRegion region(-2, -2, 1, 1);
    return region;
}

}  // namespace

// Keeps the child and everything in it from painting, background included, while its requests
// to be repainted still reach the window (a mask would drop them), and paints it only into the
// host's picture.
class SnapshotHidingEffect final : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;
    bool drawing = false;

protected:
    void draw(QPainter* painter) override {
        if (drawing)
            drawSource(painter);
    }
};

namespace {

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
    if (child) {
        _layout->addWidget(child, 0, alignment);
        child->installEventFilter(this);
    }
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
        requestFrame();
    }
}

void SnapshotTransformHost::updateSnapshot() {
    _snapshot = QPixmap();
    if (_snapshotMode)
        requestFrame();
}

void SnapshotTransformHost::requestFrame() {
    _frameRequested = true;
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
    _childWasTransparent = _child->testAttribute(Qt::WA_TransparentForMouseEvents);
    _child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child with an effect of its own is hidden by a mask; its picture then follows only
    // updateSnapshot().
    if (_child->graphicsEffect()) {
        _child->setMask(nothingMask());
    } else {
        _hiding = new SnapshotHidingEffect;
        _child->setGraphicsEffect(_hiding);
    }
}

void SnapshotTransformHost::leaveSnapshotMode() {
    if (!_snapshotMode)
        return;
    _snapshotMode = false;
    _snapshot = QPixmap();
    if (_child)
        showChild();
    update();
}

void SnapshotTransformHost::showChild() {
    if (_hiding && _child->graphicsEffect() == _hiding)
        _child->setGraphicsEffect(nullptr);
    else
        _child->clearMask();
    _hiding = nullptr;
    _child->setAttribute(Qt::WA_TransparentForMouseEvents, _childWasTransparent);
}

bool SnapshotTransformHost::eventFilter(QObject* watched, QEvent* event) {
    // A child taken elsewhere during an animation shows itself there.
    if (watched == _child && event->type() == QEvent::ParentChange &&
        _child->parentWidget() != this) {
        _child->removeEventFilter(this);
        if (_snapshotMode)
            showChild();
        _child = nullptr;
        _snapshot = QPixmap();
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void SnapshotTransformHost::grabChild() {
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(_child->size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    // No window background: a child that paints no background stays see-through.
    if (_hiding)
        _hiding->drawing = true;
    _child->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
    if (_hiding)
        _hiding->drawing = false;
    _snapshot = pixmap;
}

void SnapshotTransformHost::paintEvent(QPaintEvent* event) {
    const bool frame = std::exchange(_frameRequested, false);
    if (!_snapshotMode || !_child || _transform.opacity <= 0.0)
        return;
    // Qt tells no one when the hidden child asks to be repainted, only that our area is dirty: a
    // paint we did not ask for over the child means the child (or something over it) changed.
    if (!frame && event->region().intersects(_child->geometry()))
        _snapshot = QPixmap();
    if (_snapshot.isNull())
        grabChild();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(_transform.opacity);
    painter.setTransform(paintTransform());
    painter.drawPixmap(_child->pos(), _snapshot);
}

}  // namespace ostrune
