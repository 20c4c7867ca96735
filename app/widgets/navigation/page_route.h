#pragma once

#include <QRectF>
#include <functional>
#include <memory>

#include "widgets/motion/snapshot_transform_host.h"
#include "widgets/navigation/route.h"

class QPainter;

namespace ostrune {

// How a page enters, leaves and moves while covered, from the route's primary animation and
// the secondary one that the route above drives.
class PageTransitionBuilder {
public:
    virtual ~PageTransitionBuilder() = default;
    // Both outlive the builder's use of them, until the next call.
    virtual void setAnimations(Animation& primary, Animation& secondary) = 0;
    virtual SnapshotTransform pageTransform(Qt::LayoutDirection direction) const = 0;
    // Painted by the route's view under the page (fills, shadows). pageRect is where the page
    // is painted now.
    virtual void paintUnder(QPainter& painter, const QRectF& pageRect,
                            Qt::LayoutDirection direction, const QWidget* view) const;
};

// An opaque route that shows one page, built at the push, through a transition builder. While
// the transition runs the page is painted as a picture.
class PageRoute : public Route {
    Q_OBJECT
public:
    PageRoute(std::function<QWidget*()> builder, std::unique_ptr<PageTransitionBuilder> transition,
              Duration transitionDuration, std::optional<Duration> reverseTransitionDuration = {});
    ~PageRoute() override;

    bool opaque() const override { return true; }
    QWidget* page() const;
    SnapshotTransformHost* host() const { return _host; }
    PageTransitionBuilder& transition() const { return *_transition; }
    // Where the page is painted now, in the view's coordinates.
    QRectF pageRect() const;

protected:
    QWidget* createView(QWidget* parent) override;
    void updateTransition() override;
    void animationsChanged() override;

private:
    std::function<QWidget*()> _builder;
    std::unique_ptr<PageTransitionBuilder> _transition;
    QPointer<SnapshotTransformHost> _host;
};

}  // namespace ostrune
