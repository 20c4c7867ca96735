/*
 * Computes how a page looks during a route change, as an offset and an opacity derived from two
 * animations: the page's own and that of the page covering it. CommonRoute uses the shared-axis
 * motion and CommonDesktopRoute a plain fade. setAnimations has to come first, as the transitions
 * keep bare pointers that are null until then.
 */
#include "widgets/navigation/common_route.h"

#include <QPainter>

#include "theme/app_theme.h"
#include "theme/motion/curves.h"

namespace ostrune {

namespace {

bool runsBack(const Animation& animation) {
    return animation.status() == AnimationStatus::reverse;
}

double fadeIn(double t) {
    static const Interval interval(0.3, 1.0);
    return interval.transform(std::clamp(t, 0.0, 1.0));
}

double fadeOut(double t) {
    static const Interval interval(0.0, 0.3);
    return 1.0 - interval.transform(std::clamp(t, 0.0, 1.0));
}

double eased(double t) {
    return Curves::fastOutSlowIn()->transform(std::clamp(t, 0.0, 1.0));
}

}  // namespace

void SharedAxisPageTransition::setAnimations(Animation& primary, Animation& secondary) {
    _primary = &primary;
    _secondary = &secondary;
}

// The two animations combine: offsets add, opacities multiply. A reversed one is read as fresh
// time 1 - value, so the easing and the early fade-out start anew: a page leaving at p = 0.7 is at
// t = 0.3 and already fully faded. At p = 0 both branches give 30 and opacity 0, so the end of a
// reverse causes no jump.
SnapshotTransform SharedAxisPageTransition::pageTransform(Qt::LayoutDirection direction) const {
    const double sign = direction == Qt::RightToLeft ? -1.0 : 1.0;
    double x = 0.0;
    double opacity = 1.0;
    const double p = _primary->value();
    if (runsBack(*_primary)) {
        // Leaving: the time runs from the page's rest towards where it came from.
        x += kOffset * eased(1.0 - p);
        opacity *= fadeOut(1.0 - p);
    } else {
        x += kOffset * (1.0 - eased(p));
        opacity *= fadeIn(p);
    }
    const double s = _secondary->value();
    if (runsBack(*_secondary)) {
        x -= kOffset * (1.0 - eased(1.0 - s));
        opacity *= fadeIn(1.0 - s);
    } else {
        x -= kOffset * eased(s);
        opacity *= fadeOut(s);
    }
    SnapshotTransform transform;
    transform.translation = QPointF(sign * x, 0.0);
    transform.opacity = opacity;
    return transform;
}

void SharedAxisPageTransition::paintUnder(QPainter& painter, const QRectF&, Qt::LayoutDirection,
                                          const QWidget* view) const {
    // At 0 nothing covers the page. Otherwise the whole view is filled, as the page shifts and
    // fades within it.
    if (_secondary->value() <= 0.0)
        return;
    painter.fillRect(view->rect(),
                     BuildContextExtension::colorScheme(view).color(&ColorRoles::surface));
}

void FadePageTransition::setAnimations(Animation& primary, Animation&) {
    _primary = &primary;
}

// The value serves as opacity in both directions, so a reverse needs no case of its own.
SnapshotTransform FadePageTransition::pageTransform(Qt::LayoutDirection) const {
    SnapshotTransform transform;
    transform.opacity = std::clamp(_primary->value(), 0.0, 1.0);
    return transform;
}

CommonRoute::CommonRoute(std::function<QWidget*()> builder)
    : PageRoute(std::move(builder), std::make_unique<SharedAxisPageTransition>(), kDuration,
                kDuration) {}

CommonDesktopRoute::CommonDesktopRoute(std::function<QWidget*()> builder)
    : PageRoute(std::move(builder), std::make_unique<FadePageTransition>(), kDuration, kDuration) {}

}  // namespace ostrune
