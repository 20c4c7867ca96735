/*
 * Draws the floating play/pause button and turns presses into start and stop requests. A press
 * flips _isStart at once and sets the controller moving; its value, read through progress(),
 * drives the glyph, the label's place and the width. The request goes through the debouncer to
 * switchStatus, which afterwards sets the button to what isStartProvider holds. Watches on the
 * profiles, the suspend state and the run time feed the fields that showing, sizing and painting
 * read.
 */
#include "views/dashboard/start_button.h"

#include <QPainter>
#include <algorithm>

#include "actions/global_state.h"
#include "actions/setup_action.h"
#include "common/async.h"
#include "common/debouncer.h"
#include "common/utils.h"
#include "providers/database_lists.h"
#include "providers/derived.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/measure.h"
#include "theme/motion/curves.h"
#include "views/dashboard/dashboard_cards.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"

namespace ostrune {

namespace {

constexpr Duration kPressDebounce{300};

QPointF lerp(QPointF a, QPointF b, double t) {
    return a + (b - a) * t;
}

TextStyle labelStyle(const QWidget* widget, bool suspended) {
    const AppTheme& theme = AppTheme::of(widget);
    TextStyle style = theme.textTheme.titleMedium;
    if (!suspended)
        style = TextStyleExtension::toSoftBold(style);
    style.color = theme.colorScheme.color(&ColorRoles::onPrimaryContainer);
    return style;
}

// The wanted state travels with the call: the button may be gone when it runs.
QCoro::Task<> switchStatus(bool wanted, QPointer<StartButton> button) {
    rx::Container& container = globalState().container();
    const bool isInit = !container.read(initProvider);
    // The local shared_ptr keeps the action alive across the co_await below, even if the container
    // lets go of it meanwhile.
    std::shared_ptr<SetupAction> action = container.read(setupActionProvider.notifier());
    try {
        auto updating = action->updateStatus(wanted, isInit);
        co_await std::move(updating);
    } catch (...) {
        // Reported by the set-up action; the button only shows the state in force again.
    }
    // Success or failure, the button shows what is in force, unless a newer press waits.
    if (button && !debouncer().isPending(FunctionTag::updateStatus)) {
        // Read after the await, so this is the outcome and not the wish: a start that failed finds
        // false here and the button closes again. A pending newer press has already flipped the
        // button, and correcting it now would undo that press on screen.
        const bool started = globalState().container().read(isStartProvider);
        if (button->isStarted() != started) {
            button->handleStateInForce(started);
        }
    }
}

}  // namespace

// Corner n of the triangle moves straight to corner n of the bars, so the right half repeats its
// tip (0.8, 0.5) to have four corners too. At progress 0.5 in the 24-wide box at 16, the first
// corner lies at 0.275 of the width, x = 22.6. The clamp stops the bars from moving past their
// final shape when progress() overshoots.
QPainterPath PlayPausePainter::path(const QRectF& rect, double progress) {
    const double t = std::clamp(progress, 0.0, 1.0);
    const auto at = [&](double x, double y) {
        return QPointF(rect.left() + x * rect.width(), rect.top() + y * rect.height());
    };
    // The play triangle cut in two halves, each morphing into one pause bar.
    const QPointF play[2][4] = {
        {at(0.3, 0.2), at(0.55, 0.35), at(0.55, 0.65), at(0.3, 0.8)},
        {at(0.55, 0.35), at(0.8, 0.5), at(0.8, 0.5), at(0.55, 0.65)},
    };
    const QPointF pause[2][4] = {
        {at(0.25, 0.2), at(0.42, 0.2), at(0.42, 0.8), at(0.25, 0.8)},
        {at(0.58, 0.2), at(0.75, 0.2), at(0.75, 0.8), at(0.58, 0.8)},
    };
    QPainterPath path;
    for (int shape = 0; shape < 2; ++shape) {
        QPolygonF polygon;
        for (int corner = 0; corner < 4; ++corner)
            polygon << lerp(play[shape][corner], pause[shape][corner], t);
        polygon << polygon.first();
        path.addPolygon(polygon);
    }
    path.setFillRule(Qt::WindingFill);
    return path;
}

StartButton::StartButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("startButton"));
    setCursor(Qt::PointingHandCursor);
    rx::Container& container = globalState().container();
    _isStart = container.read(isStartProvider);
    // Beginning at the end value shows a running proxy expanded without an animation. The
    // controller must exist before anything calls sizeHint(), which reads it through progress().
    _controller = new AnimationController(this, Duration{200}, {}, _isStart ? 1.0 : 0.0);
    connect(_controller, &AnimationController::valueChanged, this, [this] { refit(); });
    rx::watch(this, container, isStartProvider, [this](const bool& started) {
        // A press has already flipped _isStart, so the provider catching up must not set off the
        // animation again.
        if (started != _isStart)
            setStarted(started);
    });
    rx::watch(this, container, profilesProvider, [this](const QList<Profile>& profiles) {
        // Set before show(), because setVisible() turns a request to show into hiding while this
        // is false.
        _hasProfile = !profiles.isEmpty();
        // Unparented, showing would make a window of it; the scaffold shows it once placed.
        if (!_hasProfile)
            hide();
        else if (parentWidget())
            show();
    });
    rx::watch(this, container, suspendProvider, [this](const bool& suspended) {
        _suspended = suspended;
        refit();
    });
    // The run time ticks every second: only the label changes, so only this repaints.
    rx::watch(this, container, runTimeProvider, [this](const std::optional<qint64>& runTime) {
        _runTime = runTime;
        update();
    });
    connect(this, &QAbstractButton::clicked, this, [this] { handleSwitchStart(); });
    setFixedSize(sizeHint());
}

void StartButton::setVisible(bool visible) {
    QAbstractButton::setVisible(visible && _hasProfile);
}

double StartButton::progress() const {
    // The ends skip the curve and come back exact, which paintEvent's test for a closed button
    // relies on.
    const double v = _controller->value();
    if (v <= 0 || v >= 1)
        return v;
    return Curves::easeOutBack()->transform(v);
}

QString StartButton::labelText() const {
    return _suspended ? viewText(this, QStringLiteral("suspended")) : utils().getTimeText(_runTime);
}

// Measured from a fixed reference and not from the current time, so the button does not change
// width as the digits tick.
double StartButton::labelSlotWidth() const {
    const QString reference =
        _suspended ? viewText(this, QStringLiteral("suspended")) : QStringLiteral("00:00:00");
    const double w =
        currentMeasure()
            .computeTextSize(TextElement{.data = reference, .style = labelStyle(this, _suspended)})
            .width();
    return w + (_suspended ? 24 : 16);
}

// Goes from 56 when closed to 48 plus the slot when open. With a slot of 86 that is 56 at 0, 56 -
// 4 + 43 = 95 at 0.5 and 134 at 1; an overshoot to 1.1 gives 141.8, rounded to 142.
int StartButton::currentWidth() const {
    const double v = progress();
    const double width = kMinWidth - 8 * v + labelSlotWidth() * v;
    return std::clamp(qRound(width), kMinWidth, kMaxWidth);
}

QSize StartButton::sizeHint() const {
    return {currentWidth(), kHeight};
}

void StartButton::refit() {
    const QSize size = sizeHint();
    if (size != this->size()) {
        // The scaffold anchors the button at the bottom right: keep the right edge.
        const QRect old = geometry();
        // The old geometry has to be read before this resize. QRect::right() is one less than the
        // true edge, hence the + 1: growing from 56 to 134 at x 300 moves x to 356 - 134 = 222.
        setFixedSize(size);
        if (parentWidget())
            move(old.right() + 1 - size.width(), old.top());
    }
    update();
}

void StartButton::setStarted(bool started) {
    _isStart = started;
    updateController();
}

void StartButton::handleStateInForce(bool started) {
    setStarted(started);
}

// The callback reads _isStart when it runs, not when it is queued, so two flips before the frame
// both end in the direction of the last. Only a started and visible button runs forward.
void StartButton::updateController() {
    QPointer<StartButton> self(this);
    auto move = [self] {
        if (!self)
            return;
        if (self->_isStart && self->isVisible())
            self->_controller->forward();
        else
            self->_controller->reverse();
    };
    if (FrameClock* clock = FrameClock::of(this))
        clock->addPostFrameCallback(move);
    else
        move();
}

void StartButton::handleSwitchStart() {
    setStarted(!_isStart);
    const bool wanted = _isStart;
    QPointer<StartButton> self(this);
    // Presses at 0 and 200 ms lead to one request at 500 ms with the second press's state. The
    // state is captured by value, since _isStart may change before the call runs.
    debouncer().call(
        FunctionTag::updateStatus,
        [wanted, self] { detach(switchStatus(wanted, self), QStringLiteral("updateStatus")); },
        kPressDebounce);
}

void StartButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = AppTheme::of(this);
    const QRectF box = QRectF(rect());
    QPainterPath shape;
    const double radius = theme.floatingButtonShape.radius;
    shape.addRoundedRect(box, radius, radius);
    // The label is laid out at full length while the button is still growing; the clip cuts it at
    // the rounded edge.
    painter.setClipPath(shape);
    painter.fillPath(shape, theme.colorScheme.color(&ColorRoles::primaryContainer));
    if (isDown() || underMouse()) {
        QColor layer = theme.colorScheme.color(&ColorRoles::onPrimaryContainer);
        layer.setAlphaF(isDown() ? 0.1 : 0.08);
        painter.fillPath(shape, layer);
    }
    const double v = progress();
    const QColor foreground = theme.colorScheme.color(&ColorRoles::onPrimaryContainer);
    painter.fillPath(PlayPausePainter::path(QRectF(16, 16, 24, 24), v), foreground);
    if (v <= 0)
        return;
    const double labelLeft = 16 + 24 + 16 - 8 * v;
    const TextElement element{
        .data = labelText(), .style = labelStyle(this, _suspended), .maxLines = 1};
    const LaidOutText text = currentMeasure().computeText(element);
    text.paint(painter, QPointF(labelLeft, (height() - text.size().height()) / 2), foreground,
               false);
}

}  // namespace ostrune
