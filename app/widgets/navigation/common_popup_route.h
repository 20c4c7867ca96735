#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "widgets/motion/snapshot_transform_host.h"
#include "widgets/navigation/modal_route.h"
#include "widgets/navigation/overflow_aware_layout_delegate.h"

namespace ostrune {

class PopupAnchor;

// The layer of an open popup: the card placed by OverflowAwareLayoutDelegate at the anchor
// moved by (48, −8), and drawn through a transform while the route animates. A click beside
// the card is a tap on the (transparent) barrier.
class PopupRouteLayer final : public QWidget {
    Q_OBJECT
public:
    static constexpr QPointF kTargetShift{48, -8};

    PopupRouteLayer(QWidget* card, PopupAnchor* anchor, QWidget* parent = nullptr);

    QWidget* card() const { return _host->child(); }
    SnapshotTransformHost* host() const { return _host; }
    // The visible card's rectangle in this layer (the card widget less its shadow margin).
    QRect cardRect() const;
    OverflowAwareLayoutDelegate delegate() const { return _delegate; }

    // The route's animation value: e = ease-out-back of it, in both directions.
    void setAnimationValue(double value);
    void setOutsideTapHandler(std::function<void()> handler) { _outsideTap = std::move(handler); }

    // The card at e: faded by e held to 0..1, scaled by e about its top-right corner, dropped
    // 2 % of its height into place. margin: the shadow around the visible card.
    static SnapshotTransform cardTransform(double e, int margin);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void anchorMoved();
    void place();
    int margin() const;

    SnapshotTransformHost* _host;
    QPointer<PopupAnchor> _anchor;
    OverflowAwareLayoutDelegate _delegate;
    std::function<void()> _outsideTap;
    bool _pressedOutside = false;
};

// The route of a popup menu: 250 ms both ways on ease-out-back, a transparent barrier that
// closes the menu on a click outside it, a fresh barrier label at every opening.
class CommonPopupRoute final : public ModalRoute {
    Q_OBJECT
public:
    static constexpr Duration kDuration{250};

    CommonPopupRoute(std::function<QWidget*()> contentBuilder, PopupAnchor* anchor,
                     QString barrierLabel);

    PopupRouteLayer* layer() const { return _layer; }

protected:
    void updateTransition() override;

private:
    QPointer<PopupRouteLayer> _layer;
};

}  // namespace ostrune
