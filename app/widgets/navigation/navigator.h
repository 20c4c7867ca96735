#pragma once

#include <QPointer>
#include <QWidget>
#include <any>
#include <memory>
#include <vector>

#include "widgets/navigation/pop_result.h"
#include "widgets/navigation/route.h"

namespace ostrune {

// A widget that refuses every pop of its route that may be refused (back requests, barrier
// taps) and is told of each refused attempt. A pop by code goes past it unreported.
class PopGuard : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    friend class Navigator;
    virtual void popRefused() = 0;
};

// A stack of routes whose views are its children, the topmost painted last. Routes below an
// opaque route are kept alive, hidden, once its entrance has ended.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The nearest navigator at or above widget, or null.
    static Navigator* of(const QWidget* widget);
    // The outermost navigator of the window, or null.
    static Navigator* root(const QWidget* window);
    // The navigator of the application's window, once its root has set it; null before.
    static Navigator* applicationRoot();
    static void setApplicationRoot(Navigator* navigator);
    // A back request to the window (Escape and the mouse's back button come here): maybePop on
    // the innermost shown navigator that would take it, else on the root. False when nothing
    // took it.
    static bool back(const QWidget* window);

    // Takes the route. The first route of an empty navigator shows at once, without motion.
    template <typename T>
    PopResult<T> push(Route* route) {
        return detail::awaitPopSlot<T>(pushRoute(route));
    }
    // Takes the route when nobody waits for its result (a page's first route): no task is left
    // waiting for a pop that never comes.
    void pushWithoutResult(Route* route) { pushRoute(route); }
    // Pops the top route with result, past its guards. The only route stays.
    void pop(std::any result = {});
    // Pops the top route unless a guard refuses, in which case the guards are told. False when
    // there is nothing to pop and no guard to ask.
    bool maybePop(std::any result = {});
    // More than one route that is not leaving.
    bool canPop() const;
    // Pops every route above the first.
    void popUntilFirst();
    // Pops the route that holds context with result, only while it is the top of its navigator:
    // a second click on a closing dialog's button does not pop the route under it.
    static bool popRouteOf(const QWidget* context, std::any result = {});

    // Bottom first, leaving routes included.
    const std::vector<Route*>& routes() const { return _routes; }
    // The top route that is not leaving, or null.
    Route* topRoute() const;

signals:
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class Route;

    std::shared_ptr<detail::PopSlot> pushRoute(Route* route);
    void popRoute(Route* route, std::any result);
    void removeRoute(Route* route);
    void routeAnimationChanged(Route* route);
    void updateSecondaries();
    void updateVisibility();
    QList<QPointer<PopGuard>> guardsOf(Route* route) const;
    bool wouldTakeBack() const;

    std::vector<Route*> _routes;
};

}  // namespace ostrune
