#pragma once

#include <QColor>
#include <QList>
#include <memory>

#include "theme/motion/animation.h"
#include "theme/motion/tween.h"
#include "widgets/navigation/page_route.h"

namespace ostrune {

// The edge shadow of a page (a leading underscore would make the names reserved in C++). Without
// colours it paints nothing.
struct CommonEdgeShadowDecoration {
    QList<QColor> colors;
    bool operator==(const CommonEdgeShadowDecoration&) const = default;
};

// Paints the shadow column by column in solid colours, outside the page's leading edge.
class CommonEdgeShadowPainter {
public:
    explicit CommonEdgeShadowPainter(const CommonEdgeShadowDecoration& decoration)
        : _decoration(decoration) {}
    void paint(QPainter& painter, const QRectF& page, Qt::LayoutDirection direction) const;

private:
    const CommonEdgeShadowDecoration& _decoration;
};

// The page slides in from the trailing edge with a faint shadow at its leading edge, and moves
// a third of its width towards the leading side while another page covers it.
class CommonPageTransition final : public PageTransitionBuilder {
public:
    static const Tween<QPointF>& _kRightMiddleTween();
    static const Tween<QPointF>& _kMiddleLeftTween();
    static const CommonEdgeShadowDecoration& noShadow();
    static const CommonEdgeShadowDecoration& edgeShadow();

    CommonPageTransition();
    ~CommonPageTransition() override;

    void setAnimations(Animation& primary, Animation& secondary) override;
    SnapshotTransform pageTransform(Qt::LayoutDirection direction) const override;
    void paintUnder(QPainter& painter, const QRectF& pageRect, Qt::LayoutDirection direction,
                    const QWidget* view) const override;

    // Fractions of the page's size, for left-to-right.
    QPointF _primaryPositionAnimation() const;
    QPointF _secondaryPositionAnimation() const;
    const CommonEdgeShadowDecoration& _primaryShadowAnimation() const;

private:
    void releaseAnimations();

    Animation* _primary = nullptr;
    Animation* _secondary = nullptr;
    std::unique_ptr<CurvedAnimation> _primaryPosition;
    std::unique_ptr<CurvedAnimation> _secondaryPosition;
    std::unique_ptr<CurvedAnimation> _primaryShadow;
};

}  // namespace ostrune
