/*
 * Keeps a stack of routes and the input rules that go with it. A push makes the route's view and
 * runs its animation forward; a pop marks the route as leaving, hands over the result and runs the
 * animation back, and the route drops out of _routes once it is dismissed. Since leaving routes
 * stay in _routes, topRoute and canPop skip them. After a change to the stack, updateSecondaries
 * must link neighbours again and updateVisibility must decide which views show. One event filter
 * on the application turns Escape and the mouse's back button into back requests and keeps other
 * input inside the innermost modal route.
 */
#include "widgets/navigation/navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QtDebug>
#include <algorithm>

#include "widgets/motion/animation_controller.h"
#include "widgets/navigation/overlay_layer.h"

namespace ostrune {

namespace detail {
// Defined next to Route::of, which reads the mark back; call it before anything looks up the route
// of a widget in view.
void markRouteView(QWidget* view, Route* route);
}  // namespace detail

namespace {

// The QPointer turns null by itself when the navigator is destroyed, so a stale root is never
// handed out.
QPointer<Navigator>& applicationRootNavigator() {
    static QPointer<Navigator> navigator;
    return navigator;
}

// isAncestorOf is false for the widget itself, hence the first test, and for a widget in another
// window, such as a dialog parented into region.
bool holds(const QWidget* region, const QWidget* widget) {
    return widget == region || region->isAncestorOf(widget);
}

// The navigator shown inside the top route of outer whose own nearest navigator is outer; the
// one holding the focus when there are several.
Navigator* shownInnerNavigator(const Navigator* outer) {
    Route* top = outer->topRoute();
    if (!top || !top->view())
        return nullptr;
    Navigator* first = nullptr;
    const QWidget* focus = QApplication::focusWidget();
    for (Navigator* inner : top->view()->findChildren<Navigator*>()) {
        // The search starts at the parent because of(inner) would return inner itself. Navigators
        // nested deeper have another nearest navigator and are left to the next step of the chain.
        if (Navigator::of(inner->parentWidget()) != outer || !inner->isVisibleTo(top->view()))
            continue;
        if (focus && holds(inner, focus))
            return inner;
        if (!first)
            first = inner;
    }
    return first;
}

// The chain from the window's root navigator into the navigators shown on top of it.
std::vector<Navigator*> shownNavigators(const QWidget* window) {
    std::vector<Navigator*> chain;
    for (Navigator* n = Navigator::root(window); n; n = shownInnerNavigator(n))
        chain.push_back(n);
    return chain;
}

// The chain runs from the outside in, so a later match replaces an earlier one and the deepest
// modal route wins. Only top routes are looked at: a modal route covered by another one does not
// count.
Route* innermostModal(const QWidget* window) {
    Route* modal = nullptr;
    for (Navigator* n : shownNavigators(window)) {
        Route* top = n->topRoute();
        if (top && top->modal() && top->view())
            modal = top;
    }
    return modal;
}

bool insideOverlay(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const OverlayLayer*>(w))
            return true;
    }
    return false;
}

// A widget with a focus proxy is skipped because setFocus on it would move the focus to the proxy,
// which may lie outside region.
bool takesTabFocus(const QWidget* widget, const QWidget* region) {
    return widget != region && holds(region, widget) && (widget->focusPolicy() & Qt::TabFocus) &&
           widget->isEnabled() && widget->isVisibleTo(region) && !widget->focusProxy();
}

void cycleFocus(QWidget* region, bool forward) {
    QWidget* start = QApplication::focusWidget();
    // With the focus outside region, or nowhere, the walk starts at region itself, so the search
    // begins with its neighbour in the chain.
    if (!start || !holds(region, start))
        start = region;
    QWidget* w = start;
    // The focus chain is a ring over the whole window; one lap at most.
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        // Back at the start, no other widget takes the focus, and it stays where it is.
        if (!w || w == start)
            return;
        if (takesTabFocus(w, region)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

// Back requests, and the modality of the innermost modal route of each window.
class NavigatorInputFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    // Sees the events of the whole application, so the types it does not handle leave first.
    // Returning true swallows the event. Back requests come before the modal test, so they work
    // wherever in the window the event lands.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::ContextMenu:
                break;
            default:
                return false;
        }
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        const QWidget* window = widget->window();
        if (!Navigator::root(window))
            return false;

        // Escape is swallowed only when a navigator took it; otherwise it goes on to the modal
        // test and perhaps to the widget. The keypad flag is masked out since it is not a modifier
        // the user holds.
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape &&
                (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
                Navigator::back(window))
                return true;
        }
        // Unlike Escape, the back button is swallowed even when nothing could be popped.
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::BackButton) {
            Navigator::back(window);
            return true;
        }

        Route* modal = innermostModal(window);
        if (!modal)
            return false;
        QWidget* region = modal->view();
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            const bool plain =
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
            // Shift+Tab may come as Key_Backtab or as Key_Tab with Shift; both go backward. With
            // Ctrl, Alt or Meta the key is not a focus step and falls through to the test below.
            if (plain && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
                const bool forward =
                    key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
                cycleFocus(region, forward);
                return true;
            }
        }
        if (holds(region, widget) || insideOverlay(widget))
            return false;
        return true;
    }
};

void installInputFilter() {
    // One filter serves all navigators. It belongs to qApp, and the QPointer clears with it, so a
    // later application object gets a new one.
    static QPointer<NavigatorInputFilter> filter;
    if (filter || !qApp)
        return;
    filter = new NavigatorInputFilter(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace

Navigator::Navigator(QWidget* parent) : QWidget(parent) {
    installInputFilter();
}

Navigator::~Navigator() {
    // Bottom first: a route's transition listens to the animation of the route above it.
    auto routes = std::exchange(_routes, {});
    // The animations live in the views, so no route may still point at the one above when that one
    // is deleted. The loop below then lets the transitions switch over before their route goes.
    // _routes is already empty, so signals sent meanwhile find no route to act on.
    for (Route* route : routes)
        route->_secondary = &StoppedAnimation::instance();
    for (Route* route : routes) {
        route->animationsChanged();
        route->_navigator = nullptr;
        delete route;
    }
    // Routes already removed and waiting to be deleted, before their views go.
    qDeleteAll(findChildren<Route*>(QString(), Qt::FindDirectChildrenOnly));
}

Navigator* Navigator::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(w)))
            return navigator;
    }
    return nullptr;
}

Navigator* Navigator::root(const QWidget* window) {
    if (!window)
        return nullptr;
    if (auto* navigator = qobject_cast<Navigator*>(const_cast<QWidget*>(window)))
        return navigator;
    for (Navigator* navigator : window->findChildren<Navigator*>()) {
        // findChildren also goes into child dialogs, which are windows of their own; their
        // navigators are not this window's root.
        if (navigator->window() == window && !of(navigator->parentWidget()))
            return navigator;
    }
    return nullptr;
}

Navigator* Navigator::applicationRoot() {
    return applicationRootNavigator();
}

void Navigator::setApplicationRoot(Navigator* navigator) {
    applicationRootNavigator() = navigator;
}

bool Navigator::back(const QWidget* window) {
    const std::vector<Navigator*> chain = shownNavigators(window);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // Asks first, so that an inner navigator with nothing to pop passes the request outward:
        // with one unguarded page inside and two routes outside, the outer one pops.
        if ((*it)->wouldTakeBack())
            return (*it)->maybePop();
    }
    return false;
}

bool Navigator::wouldTakeBack() const {
    Route* top = topRoute();
    // A guard on the only route takes the request too, though nothing could be popped.
    return top && (canPop() || !guardsOf(top).isEmpty());
}

Route* Navigator::topRoute() const {
    for (auto it = _routes.rbegin(); it != _routes.rend(); ++it) {
        if (!(*it)->_leaving)
            return *it;
    }
    return nullptr;
}

bool Navigator::canPop() const {
    // With two routes, one of them leaving, the count is 1 and the other cannot be popped.
    return std::count_if(_routes.begin(), _routes.end(),
                         [](const Route* r) { return !r->_leaving; }) > 1;
}

std::shared_ptr<detail::PopSlot> Navigator::pushRoute(Route* route) {
    Q_ASSERT(route && !route->_navigator);
    const bool first = topRoute() == nullptr;
    route->setParent(this);
    route->_navigator = this;
    QWidget* view = route->createView(this);
    route->_view = view;
    detail::markRouteView(view, route);
    view->setGeometry(rect());

    // A child of the view, so it dies with the view and not with the route.
    auto* animation = new AnimationController(view, route->_duration, route->_reverseDuration);
    route->_animation = animation;
    connect(animation, &AnimationController::valueChanged, this,
            [this, route] { routeAnimationChanged(route); });
    connect(animation, &AnimationController::statusChanged, this,
            [this, route](AnimationStatus status) {
                // Dismissed alone is not enough: only a route that was popped is removed when its
                // animation is back at the start.
                if (status == AnimationStatus::dismissed && route->_leaving) {
                    removeRoute(route);
                    return;
                }
                routeAnimationChanged(route);
                updateVisibility();
            });

    _routes.push_back(route);
    updateSecondaries();
    // updateSecondaries skips the new route, whose secondary is already the stopped animation, so
    // its transition is given its animations here.
    route->animationsChanged();
    view->show();
    view->raise();
    if (first) {
        animation->setValue(1.0);
    } else {
        animation->forward();
    }
    route->updateTransition();
    updateVisibility();
    route->didPush();
    emit routesChanged();
    return route->_slot;
}

void Navigator::pop(std::any result) {
    Route* top = topRoute();
    if (!top)
        return;
    if (!canPop()) {
        qWarning("Navigator: the first route cannot be popped");
        return;
    }
    popRoute(top, std::move(result));
}

bool Navigator::maybePop(std::any result) {
    Route* top = topRoute();
    if (!top)
        return false;
    // Weak pointers, because popRefused may delete this guard or another one.
    const QList<QPointer<PopGuard>> guards = guardsOf(top);
    if (!guards.isEmpty()) {
        for (const QPointer<PopGuard>& guard : guards) {
            if (guard)
                guard->popRefused();
        }
        // The request counts as taken although nothing was popped, so back does not go on to an
        // outer navigator. The result is dropped.
        return true;
    }
    if (!canPop())
        return false;
    popRoute(top, std::move(result));
    return true;
}

void Navigator::popUntilFirst() {
    // popRoute marks the route as leaving at once, so the loop ends without waiting for exits:
    // three routes take two turns.
    while (canPop())
        popRoute(topRoute(), {});
}

bool Navigator::popRouteOf(const QWidget* context, std::any result) {
    Route* route = Route::of(context);
    if (!route || !route->isCurrent() || !route->navigator()->canPop())
        return false;
    route->navigator()->popRoute(route, std::move(result));
    return true;
}

void Navigator::popRoute(Route* route, std::any result) {
    // Set first, so that didPop and the listeners of routesChanged already see the next route as
    // the top, and updateVisibility shows what this one covered while it moves out.
    route->_leaving = true;
    detail::completePopSlot(route->_slot, std::move(result));
    route->didPop();
    updateVisibility();
    emit routesChanged();
    // An animation already at its start has no way to run back, so the removal cannot be left to
    // its status signal.
    if (route->_animation->isDismissed()) {
        removeRoute(route);
    } else {
        route->_animation->reverse();
    }
}

void Navigator::removeRoute(Route* route) {
    const auto it = std::find(_routes.begin(), _routes.end(), route);
    if (it == _routes.end())
        return;
    // Out of the stack before updateSecondaries, so that the route below lets go of this animation
    // before the view that owns it is deleted.
    _routes.erase(it);
    updateSecondaries();
    updateVisibility();
    if (route->_view)
        route->_view->hide();
    route->_navigator = nullptr;
    // Not now: this may run inside a signal of the route's own animation.
    route->deleteLater();
    emit routesChanged();
}

void Navigator::routeAnimationChanged(Route* route) {
    route->updateTransition();
    const auto it = std::find(_routes.begin(), _routes.end(), route);
    // The route below may use this animation as its secondary one, so it moves along.
    if (it != _routes.begin() && it != _routes.end())
        (*std::prev(it))->updateTransition();
}

void Navigator::updateSecondaries() {
    for (size_t i = 0; i < _routes.size(); ++i) {
        // Leaving routes still count here: a popped page drives the one below until it is removed.
        // A route that is not opaque, such as a sheet, leaves the page below at rest.
        Route* above = i + 1 < _routes.size() ? _routes[i + 1] : nullptr;
        Animation* secondary = above && above->opaque() && above->_animation
                                   ? static_cast<Animation*>(above->_animation)
                                   : &StoppedAnimation::instance();
        if (_routes[i]->_secondary != secondary) {
            _routes[i]->_secondary = secondary;
            _routes[i]->animationsChanged();
            _routes[i]->updateTransition();
        }
    }
}

// Walks from the top down. In A, B, C with B opaque and fully in and C a sheet, C and B show and A
// is hidden. While B is still entering, A stays visible. isHidden reads the view's own flag, so
// this also works while the navigator itself is not shown.
void Navigator::updateVisibility() {
    bool covered = false;
    for (auto it = _routes.rbegin(); it != _routes.rend(); ++it) {
        Route* route = *it;
        if (route->_view && route->_view->isHidden() == !covered)
            route->_view->setVisible(!covered);
        if (!route->_leaving && route->opaque() && route->_animation &&
            route->_animation->isCompleted())
            covered = true;
    }
}

QList<QPointer<PopGuard>> Navigator::guardsOf(Route* route) const {
    QList<QPointer<PopGuard>> guards;
    if (!route->_view)
        return guards;
    for (PopGuard* guard : route->_view->findChildren<PopGuard*>()) {
        // Guards inside a nested navigator belong to a route of that navigator and have no say
        // here.
        if (Route::of(guard) == route)
            guards.append(guard);
    }
    return guards;
}

void Navigator::resizeEvent(QResizeEvent*) {
    // Hidden views are resized too, so they have the right size when they show again.
    for (Route* route : _routes) {
        if (route->_view)
            route->_view->setGeometry(rect());
    }
}

}  // namespace ostrune
