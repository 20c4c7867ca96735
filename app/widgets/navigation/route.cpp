/*
 * Ties a route to its view: a property set on the view at the push lets a widget inside it find
 * the route, and destroying the route answers its awaiter and deletes the view.
 */
#include "widgets/navigation/route.h"

#include <QVariant>
#include <QWidget>

#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

namespace {
constexpr char kRouteProperty[] = "_ostruneRoute";
}  // namespace

StoppedAnimation& StoppedAnimation::instance() {
    static StoppedAnimation animation;
    return animation;
}

Route::Route(Duration transitionDuration, std::optional<Duration> reverseTransitionDuration)
    : _duration(transitionDuration), _reverseDuration(reverseTransitionDuration) {}

Route::~Route() {
    // An awaiter of a route that never got its answer still ends, with none.
    detail::completePopSlot(_slot, {});
    // Null when the view is already gone. Its children, the animation among them, go with it.
    delete _view.data();
}

bool Route::isCurrent() const {
    return _navigator && !_leaving && _navigator->topRoute() == this;
}

Route* Route::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant route = w->property(kRouteProperty);
        // The nearest mark wins, so a widget in a nested navigator gives the inner route.
        if (route.isValid())
            return qobject_cast<Route*>(route.value<QObject*>());
    }
    return nullptr;
}

namespace detail {
void markRouteView(QWidget* view, Route* route) {
    view->setProperty(kRouteProperty, QVariant::fromValue(static_cast<QObject*>(route)));
}
}  // namespace detail

}  // namespace ostrune
