/*
 * Shows a popup's card in a layer of its own, places it by its anchor and animates it in and out.
 * CommonPopupRoute gives ModalRoute a builder that makes the card and wraps it in a
 * PopupRouteLayer, and updateTransition then feeds the animation value to that layer. Position and
 * motion stay apart: place() sets the host's geometry, while cardTransform affects how the host
 * draws the card.
 */
#include "widgets/navigation/common_popup_route.h"

#include <QEvent>
#include <QMouseEvent>
#include <utility>

#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/common_popup_box.h"
#include "widgets/navigation/common_popup_menu.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

PopupRouteLayer::PopupRouteLayer(QWidget* card, PopupAnchor* anchor, QWidget* parent)
    : QWidget(parent), _anchor(anchor) {
    _host = new SnapshotTransformHost(this);
    _host->setChild(card);
    if (anchor) {
        _delegate = OverflowAwareLayoutDelegate(anchor->value() + kTargetShift);
        connect(anchor, &PopupAnchor::changed, this, &PopupRouteLayer::anchorMoved);
    }
    // Starting at e = 0 keeps the card invisible until the first animation value arrives.
    _host->setSnapshotTransform(cardTransform(0.0, margin()));
}

int PopupRouteLayer::margin() const {
    return qobject_cast<const CommonPopupMenu*>(card()) ? CommonPopupMenu::kShadowMargin : 0;
}

QRect PopupRouteLayer::cardRect() const {
    const int m = margin();
    return _host->geometry().adjusted(m, m, -m, -m);
}

// With margin 14 and e = 0.5, scaling leaves the card's corner 7 in from the host's; the
// translation of (-7, 7) brings it back to 14, so the corner holds still sideways. Ease-out-back
// passes 1 on its way, so the scale may overshoot while the opacity is clamped.
SnapshotTransform PopupRouteLayer::cardTransform(double e, int margin) {
    SnapshotTransform t;
    t.opacity = std::clamp(e, 0.0, 1.0);
    t.scale = e;
    t.scaleAlignment = Qt::AlignTop | Qt::AlignRight;
    // The host scales about its own corner; the card's corner lies margin inside it.
    t.translation = QPointF(-margin, margin) * (1.0 - e);
    t.fractionalTranslation = QPointF(0, -0.02 * (1.0 - e));
    return t;
}

void PopupRouteLayer::setAnimationValue(double value) {
    const double e = Curves::easeOutBack()->transform(std::clamp(value, 0.0, 1.0));
    _host->setSnapshotTransform(cardTransform(e, margin()));
}

void PopupRouteLayer::anchorMoved() {
    if (!_anchor)
        return;
    const OverflowAwareLayoutDelegate next(_anchor->value() + kTargetShift);
    if (!next.shouldRelayout(_delegate))
        return;
    _delegate = next;
    place();
}

// The host gets the card widget's full size, but the delegate positions the visible part alone.
// For a 228 by 128 menu it is given 200 by 100; if it answers (300, 80), the host goes to (286,
// 66).
void PopupRouteLayer::place() {
    QWidget* c = card();
    if (!c)
        return;
    const int m = margin();
    const QSize widget = c->sizeHint().expandedTo(c->minimumSizeHint());
    const QSizeF visible(widget.width() - 2 * m, widget.height() - 2 * m);
    // The anchor is in window coordinates; the layer may not start at the window's corner.
    const QPointF origin = window() ? QPointF(mapTo(window(), QPoint(0, 0))) : QPointF();
    // The shifted target lives in a temporary: _delegate stays in window coordinates, which
    // anchorMoved compares against.
    const OverflowAwareLayoutDelegate local(_delegate.target() - origin);
    const QPointF at = local.childPosition(QSizeF(size()), visible);
    _host->setGeometry(QRect(QPoint(qRound(at.x()) - m, qRound(at.y()) - m), widget));
}

void PopupRouteLayer::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool PopupRouteLayer::event(QEvent* event) {
    // The card changed size (a sub-menu sliding in): placed again from the same target.
    if (event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::event(event);
}

// The shadow margin counts as outside, because cardRect() leaves it out.
void PopupRouteLayer::mousePressEvent(QMouseEvent* event) {
    _pressedOutside = !cardRect().contains(event->position().toPoint());
    event->accept();
}

// Where the press began decides, not where the release lands. The flag is cleared before the
// handler runs and nothing is touched after it, since the handler may pop the route that shows
// this layer.
void PopupRouteLayer::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (std::exchange(_pressedOutside, false) && _outsideTap)
        _outsideTap();
}

namespace {

ModalRoute::Options popupOptions(QString barrierLabel) {
    ModalRoute::Options options;
    options.barrierColor = Qt::transparent;
    options.dismissible = true;
    options.barrierLabel = std::move(barrierLabel);
    options.alignment = {};
    options.transitionDuration = CommonPopupRoute::kDuration;
    options.reverseTransitionDuration = CommonPopupRoute::kDuration;
    return options;
}

}  // namespace

// The builder captures this and writes _layer, so it must not run before the route is fully
// constructed. The anchor is a plain pointer until then and has to stay alive that long; the layer
// afterwards guards it with a QPointer.
CommonPopupRoute::CommonPopupRoute(std::function<QWidget*()> contentBuilder, PopupAnchor* anchor,
                                   QString barrierLabel)
    : ModalRoute(
          [this, contentBuilder = std::move(contentBuilder), anchor] {
              QWidget* card = contentBuilder ? contentBuilder() : nullptr;
              if (auto* menu = qobject_cast<CommonPopupMenu*>(card)) {
                  // A chosen entry closes the menu first; its action runs after.
                  menu->setCloseHandler([this] {
                      // Keeps a second choice, made once this route is no longer current, from
                      // popping another one.
                      if (isCurrent())
                          navigator()->pop();
                  });
              }
              auto* layer = new PopupRouteLayer(card, anchor);
              layer->setOutsideTapHandler([this] {
                  if (barrierDismissible() && isCurrent())
                      navigator()->maybePop();
              });
              _layer = layer;
              return layer;
          },
          popupOptions(std::move(barrierLabel))) {}

void CommonPopupRoute::updateTransition() {
    ModalRoute::updateTransition();
    if (_layer && animation())
        _layer->setAnimationValue(animation()->value());
}

}  // namespace ostrune
