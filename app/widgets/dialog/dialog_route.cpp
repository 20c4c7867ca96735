/*
 * Configures a modal route that centres its content over a dimmed barrier, and derives the
 * content's opacity and scale from the route's animation.
 */
#include "widgets/dialog/dialog_route.h"

#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

DialogRoute::DialogRoute(std::function<QWidget*()> contentFactory, bool dismissible, bool filter)
    : ModalRoute(std::move(contentFactory),
                 Options{.barrierColor = QColor::fromRgbF(0, 0, 0, kBarrierOpacity),
                         .dismissible = dismissible,
                         .barrierLabel = QStringLiteral("Dismiss"),
                         .filter = filter,
                         .alignment = Qt::AlignCenter,
                         .transitionDuration = kEnterDuration,
                         .reverseTransitionDuration = kExitDuration}) {}

SnapshotTransform DialogRoute::contentTransform() const {
    SnapshotTransform transform;
    if (!animation())
        return transform;
    const double t = std::clamp(animation()->value(), 0.0, 1.0);
    // Leaving only fades: opacity follows t itself and the scale keeps its default.
    if (animation()->status() == AnimationStatus::reverse) {
        transform.opacity = t;
        return transform;
    }
    static const Interval fadeIn(0.0, 0.3);
    // Entering, the fade is complete at t = 0.3, while the scale goes on growing from 0.8 towards
    // 1 until t = 1.
    transform.opacity = fadeIn.transform(t);
    transform.scale = 0.8 + 0.2 * Curves::legacyDecelerate()->transform(t);
    return transform;
}

}  // namespace ostrune
