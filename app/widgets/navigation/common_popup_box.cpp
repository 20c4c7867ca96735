/*
 * Shows a popup through the nearest navigator and keeps its anchor point in step with the box that
 * opened it. The target gets a callback that leads to open(), which measures the box, pushes a
 * route sharing the anchor object and marks the popup open until the route's result arrives.
 * Meanwhile moves, resizes and layout requests schedule one new measurement for the end of the
 * frame, and a changed position is announced through the anchor's signal.
 */
#include "widgets/navigation/common_popup_box.h"

#include <QEvent>
#include <QVBoxLayout>

#include "common/async.h"
#include "common/utils.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/common_popup_route.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

void PopupAnchor::setValue(QPointF value) {
    if (value == _value)
        return;
    _value = value;
    emit changed(value);
}

CommonPopupBox::CommonPopupBox(const TargetBuilder& targetBuilder, PopupBuilder popupBuilder,
                               QWidget* parent)
    : QWidget(parent), _popupBuilder(std::move(popupBuilder)), _anchor(new PopupAnchor(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _target = targetBuilder([this](QPointF offset) { open(offset); });
    if (_target)
        layout->addWidget(_target);
    watchAncestors();
}

namespace {

// Waits out the popup, which the box may not survive, hence the guarded pointer. The clearing step
// is passed in from open() because this free function has no access to the private flag.
QCoro::Task<> clearWhenPopupCloses(QPointer<CommonPopupBox> box, PopResult<Unit> result,
                                   std::function<void(CommonPopupBox*)> clear) {
    auto closed = std::move(result);
    co_await std::move(closed);
    if (box)
        clear(box);
}

}  // namespace

void CommonPopupBox::open(QPointF offset) {
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        qWarning("A popup menu needs a navigator above its button");
        return;
    }
    _offset = offset;
    // Measured before the push, so the route starts with the current position in the anchor.
    updateOffset();
    _open = true;
    auto* route = new CommonPopupRoute(_popupBuilder, _anchor, utils().id());
    detach(clearWhenPopupCloses(this, navigator->push<Unit>(route),
                                [](CommonPopupBox* box) { box->_open = false; }),
           QStringLiteral("popup menu"));
}

void CommonPopupBox::updateOffset() {
    QWidget* top = window();
    if (!top)
        return;
    // Window coordinates: a box at (40, 100) in its window with an offset of (0, 30) gives (40,
    // 130).
    _anchor->setValue(QPointF(mapTo(top, QPoint(0, 0))) + _offset);
}

void CommonPopupBox::watchAncestors() {
    // Filters on the former ancestors go first, or their moves would still trigger measurements
    // after the box has a new parent.
    for (const auto& w : std::as_const(_watched)) {
        if (w)
            w->removeEventFilter(this);
    }
    _watched.clear();
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        w->installEventFilter(this);
        _watched << w;
    }
}

void CommonPopupBox::scheduleReanchor() {
    // Several moves within a frame share one callback. A closed popup needs none, since open()
    // measures afresh.
    if (_reanchorScheduled || !_open)
        return;
    _reanchorScheduled = true;
    // Measured after the frame, once every layout of the frame has placed the box.
    FrameClock::of(this)->addPostFrameCallback([self = QPointer<CommonPopupBox>(this)] {
        if (!self)
            return;
        self->_reanchorScheduled = false;
        // Checked again because the popup may have closed while the callback waited.
        if (self->_open)
            self->updateOffset();
    });
}

bool CommonPopupBox::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            scheduleReanchor();
            break;
        case QEvent::ParentChange:
            watchAncestors();
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

bool CommonPopupBox::eventFilter(QObject* watched, QEvent* event) {
    // An ancestor that moves or resizes may move the box within the window.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        scheduleReanchor();
    // The event is only observed here; the base class result lets the ancestor handle it as usual.
    return QWidget::eventFilter(watched, event);
}

}  // namespace ostrune
