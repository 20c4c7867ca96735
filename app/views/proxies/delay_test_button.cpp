/*
 * Runs the given task on a press and hides the button while it lasts. The press goes through
 * healthcheck to the coroutine run, which plays the animation forward, awaits the task and
 * reverses the animation; each animation value becomes a scale and opacity of the button's
 * snapshot.
 */
#include "views/proxies/delay_test_button.h"

#include <QEvent>
#include <QPointer>
#include <algorithm>

#include "common/async.h"
#include "l10n/app_localizations.h"
#include "theme/motion/curves.h"
#include "widgets/common/common_floating_action_button.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

DelayTestButton::DelayTestButton(std::function<QCoro::Task<>()> onPressed, QWidget* parent)
    : SnapshotTransformHost(parent),
      _onPressed(std::move(onPressed)),
      _button(nullptr),
      _animation(new AnimationController(this, Duration(kDurationMs))) {
    const AppLocalizations* texts = AppLocalizations::current();
    _button = new CommonFloatingActionButton(
        [this] { healthcheck(); }, QStringLiteral("network_ping"),
        texts ? texts->byKey(QStringLiteral("delayTest")) : QStringLiteral("Delay Test"));
    setObjectName(QStringLiteral("delayTestButton"));
    setChild(_button);
    connect(_animation, &AnimationController::valueChanged, this, [this](double value) {
        const double v = Curves::easeInOutBack()->transform(value);
        SnapshotTransform transform;
        // The curve overshoots at both ends: v = -0.1 gives scale 1.1 with opacity held at 1, and
        // v = 1.1 gives 0 for both instead of negative values.
        transform.scale = std::max(0.0, 1 - v);
        transform.opacity = std::clamp(1 - v, 0.0, 1.0);
        setSnapshotTransform(transform);
    });
}

bool DelayTestButton::event(QEvent* event) {
    const bool handled = SnapshotTransformHost::event(event);
    // The frame places the button once by its size; a label that grows (a larger text scale, a
    // folded label unfolding) keeps the corner the frame gave it.
    if (event->type() == QEvent::LayoutRequest && parentWidget()) {
        const QSize wanted = sizeHint();
        if (wanted.isValid() && wanted != size()) {
            // QRect::bottomRight() lies inside the rectangle, so the new top left is width - 1 and
            // height - 1 away from it.
            const QPoint corner = geometry().bottomRight();
            setGeometry(QRect(corner - QPoint(wanted.width() - 1, wanted.height() - 1), wanted));
        }
    }
    return handled;
}

bool DelayTestButton::isBusy() const {
    // The value stays above 0 once the forward run has ended, which keeps the button busy until
    // the reverse finishes.
    return _animation->isAnimating() || _animation->value() > 0;
}

void DelayTestButton::healthcheck() {
    if (isBusy())
        return;
    detach(run(this), QStringLiteral("delayTestButton"));
}

QCoro::Task<> DelayTestButton::run(DelayTestButton* self) {
    QPointer<DelayTestButton> alive(self);
    self->_animation->forward();
    // The copy lives in the coroutine's frame, so the callable and its captures outlast the button
    // if it is destroyed during the await.
    std::function<QCoro::Task<>()> callback = self->_onPressed;
    try {
        if (callback) {
            auto running = callback();
            co_await std::move(running);
        }
    } catch (...) {
        // The button comes back whatever the batch did.
        if (alive)
            alive->_animation->reverse();
        throw;
    }
    if (alive)
        alive->_animation->reverse();
}

}  // namespace ostrune
