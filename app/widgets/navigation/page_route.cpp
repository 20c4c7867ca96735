/*
 * Shows one page inside a host that can paint it as a transformed picture. The navigator calls
 * createView once, then animationsChanged when the animations are set or replaced, and
 * updateTransition as they move; the transition builder turns their values into the page's
 * transform and paints what lies under it.
 */
#include "widgets/navigation/page_route.h"

#include <QPainter>
#include <QVBoxLayout>

#include "widgets/motion/animation_controller.h"

namespace ostrune {

namespace {

class PageRouteView final : public QWidget {
public:
    PageRouteView(PageRoute* route, QWidget* parent) : QWidget(parent), _route(route) {}

protected:
    void paintEvent(QPaintEvent*) override {
        // Nothing is painted under the page unless the host shows its picture.
        if (!_route->host() || !_route->host()->showsSnapshot())
            return;
        QPainter painter(this);
        _route->transition().paintUnder(painter, _route->pageRect(), layoutDirection(), this);
    }

private:
    PageRoute* _route;
};

}  // namespace

void PageTransitionBuilder::paintUnder(QPainter&, const QRectF&, Qt::LayoutDirection,
                                       const QWidget*) const {}

PageRoute::PageRoute(std::function<QWidget*()> builder,
                     std::unique_ptr<PageTransitionBuilder> transition, Duration transitionDuration,
                     std::optional<Duration> reverseTransitionDuration)
    : Route(transitionDuration, reverseTransitionDuration),
      _builder(std::move(builder)),
      _transition(std::move(transition)) {}

// The transition listens to animations that live in the views; it goes first.
PageRoute::~PageRoute() {
    _transition.reset();
}

QWidget* PageRoute::page() const {
    return _host ? _host->child() : nullptr;
}

QWidget* PageRoute::createView(QWidget* parent) {
    auto* view = new PageRouteView(this, parent);
    _host = new SnapshotTransformHost(view);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_host);
    _host->setChild(_builder());
    // Frees what the builder captured. It can run only once: calling an empty std::function
    // throws.
    _builder = nullptr;
    return view;
}

QRectF PageRoute::pageRect() const {
    if (!_host || !_host->child())
        return {};
    // The host fills the view without margins, so its coordinates are also the view's. A page 400
    // wide at 0, moved right by 100, gives a rectangle from 100 to 500.
    return _host->paintTransform().mapRect(QRectF(_host->child()->geometry()));
}

void PageRoute::animationsChanged() {
    // Without a primary animation, before the push has made it, there is nothing to hand over.
    if (animation())
        _transition->setAnimations(*animation(), secondaryAnimation());
}

void PageRoute::updateTransition() {
    if (!_host || !view())
        return;
    _host->setSnapshotTransform(_transition->pageTransform(view()->layoutDirection()));
    // The view paints the fills and shadows around the page's rectangle, so it must repaint when
    // the page moves.
    view()->update();
}

}  // namespace ostrune
