#pragma once

#include <QObject>
#include <QPointer>
#include <any>
#include <memory>
#include <optional>

#include "common/scheduler.h"
#include "theme/motion/animation.h"
#include "widgets/navigation/pop_result.h"

class QWidget;

namespace ostrune {

class AnimationController;
class Navigator;

// Stays at 0: the secondary animation of a route that nothing covers.
class StoppedAnimation final : public Animation {
public:
    double value() const override { return 0.0; }
    AnimationStatus status() const override { return AnimationStatus::dismissed; }
    static StoppedAnimation& instance();
};

// One entry of a navigator's stack. Pushing makes its view, a child of the navigator as large
// as it, and runs its primary animation forward; popping runs it back and removes the route
// once it is dismissed. The route above drives the secondary animation when it is opaque.
class Route : public QObject {
    Q_OBJECT
public:
    ~Route() override;

    Navigator* navigator() const { return _navigator; }
    QWidget* view() const { return _view; }
    // The primary animation; none before the push.
    AnimationController* animation() const { return _animation; }
    Animation& secondaryAnimation() const { return *_secondary; }

    // An opaque route hides the routes below once its entrance has ended.
    virtual bool opaque() const = 0;
    // A tap on the barrier asks to pop the route (through its guards).
    virtual bool barrierDismissible() const { return false; }
    // While it is the innermost current modal route of its window, input to widgets outside its
    // view is refused and Tab stays inside it.
    virtual bool modal() const { return false; }

    // Popped and running its exit.
    bool isLeaving() const { return _leaving; }
    // The top of its navigator and not leaving.
    bool isCurrent() const;

    // The route whose view holds widget, or null.
    static Route* of(const QWidget* widget);

protected:
    Route(Duration transitionDuration, std::optional<Duration> reverseTransitionDuration = {});

    // Makes the view, once, at the push. Whatever must be seen before the view exists (the
    // window under a modal route) is seen here.
    virtual QWidget* createView(QWidget* parent) = 0;
    // The primary or the secondary animation moved or changed direction.
    virtual void updateTransition() {}
    // The secondary animation was replaced (and at the push, once the primary exists).
    virtual void animationsChanged() {}
    virtual void didPush() {}
    // The exit has begun; the result is already handed over.
    virtual void didPop() {}

private:
    friend class Navigator;

    Navigator* _navigator = nullptr;
    QPointer<QWidget> _view;
    AnimationController* _animation = nullptr;
    Animation* _secondary = &StoppedAnimation::instance();
    std::shared_ptr<detail::PopSlot> _slot = std::make_shared<detail::PopSlot>();
    Duration _duration;
    std::optional<Duration> _reverseDuration;
    bool _leaving = false;
};

}  // namespace ostrune
