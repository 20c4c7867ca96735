/*
 * Grows a list element into a full page and shrinks it back when the page is popped. A tap makes
 * the container push a route; the route measures the element and the navigator, takes a picture of
 * each side and paints both into a moving rectangle, driven by the route's animation. The real
 * page is shown only once the animation has completed. Meanwhile the element's holder is switched
 * between an empty box, hidden and shown, so the list keeps its layout, and the order of
 * measuring, picturing and replacing the element matters.
 */
#include "widgets/transition/open_container.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "common/async.h"
#include "theme/app_theme.h"
#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/navigator.h"

namespace ostrune {

// --- Hideable ---

Hideable::Hideable(QWidget* child, QWidget* parent) : QWidget(parent), _child(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // A hidden element keeps its room in the list.
    QSizePolicy policy = child->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    child->setSizePolicy(policy);
}

QSize Hideable::sizeHint() const {
    if (_placeholderSize)
        return *_placeholderSize;
    return QWidget::sizeHint();
}

void Hideable::setPlaceholderSize(std::optional<QSize> size) {
    if (_placeholderSize == size)
        return;
    _placeholderSize = size;
    apply();
}

void Hideable::setShown(bool shown) {
    if (_shown == shown)
        return;
    _shown = shown;
    apply();
}

void Hideable::apply() {
    if (_placeholderSize) {
        setFixedSize(*_placeholderSize);
    } else {
        // A fixed size sets both the minimum and the maximum, so both must be released before the
        // child can size the box again.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    // Hidden, the element is neither painted nor reached by the pointer or the focus chain, and
    // keeps its state.
    _child->setVisible(_shown && !_placeholderSize);
    updateGeometry();
}

void Hideable::mousePressEvent(QMouseEvent* event) {
    // A press the child accepts does not get here, so a button inside the element works without
    // opening the page. Other mouse buttons are passed on to the parent.
    _pressed = event->button() == Qt::LeftButton;
    event->setAccepted(_pressed);
}

void Hideable::mouseReleaseEvent(QMouseEvent* event) {
    // The pressed flag is cleared by whichever release comes, and releasing outside the element
    // cancels the tap.
    const bool tap = std::exchange(_pressed, false) && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
    if (tap && _onTap)
        _onTap();
}

// --- The route's view ---

class OpenContainerRouteView final : public QWidget {
public:
    OpenContainerRouteView(OpenContainerRoute* route, QWidget* parent)
        : QWidget(parent), _route(route) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        _route->paintContainer(painter);
    }
    // The pointer stops here while the container moves.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override { event->accept(); }

private:
    OpenContainerRoute* _route;
};

namespace {

// The page on a surface of the canvas colour, filling the navigator.
class OpenPageSurface final : public QWidget {
public:
    explicit OpenPageSurface(QWidget* page) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(),
                                QColor::fromRgba(AppTheme::of(this).colorScheme.roles.surface));
    }
};

// A picture of widget at its size, laid out first; also for a widget that is hidden.
QPixmap pictureOf(QWidget* widget) {
    // The null picture lets measureSource() keep the one it took before.
    if (!widget || widget->size().isEmpty())
        return {};
    if (QLayout* layout = widget->layout())
        layout->activate();
    return widget->grab();
}

}  // namespace

// --- OpenContainerRoute ---

OpenContainerRoute::OpenContainerRoute(OpenContainerBuilder openBuilder,
                                       QPointer<Hideable> hideable)
    : Route(kDuration, kDuration),
      _openBuilder(std::move(openBuilder)),
      _hideable(std::move(hideable)),
      _curve(Curves::fastOutSlowIn()),
      _flippedCurve(std::make_shared<FlippedCurve>(Curves::fastOutSlowIn())) {}

OpenContainerRoute::~OpenContainerRoute() {
    // Removed without running back to the start: the element comes back after the next frame,
    // also when it was only held by its placeholder.
    if (_hideable && (!_hideable->isShown() || _hideable->placeholderSize())) {
        // The route is gone when the callback runs, so it holds a guarded pointer to the element
        // and nothing of the route. After a normal run back the element is already in place and
        // this is skipped.
        QPointer<Hideable> hideable = _hideable;
        FrameClock::of(hideable)->addPostFrameCallback([hideable] {
            if (!hideable)
                return;
            hideable->setPlaceholderSize(std::nullopt);
            hideable->setShown(true);
        });
    }
}

FlippableTweenSequence<QColor> OpenContainerRoute::colorTween(QColor closed, QColor open) {
    return FlippableTweenSequence<QColor>({{Tween<QColor>(closed, closed), 1.0 / 5},
                                           {Tween<QColor>(closed, open), 1.0 / 5},
                                           {Tween<QColor>(open, open), 3.0 / 5}});
}

// The element stays fully opaque throughout, since the page fades in on top of it.
FlippableTweenSequence<double> OpenContainerRoute::closedOpacityTween() {
    return FlippableTweenSequence<double>({{Tween<double>(1.0, 1.0), 1.0}});
}

// At 0.3 the page is half visible: (0.3 - 0.2) / 0.2 = 0.5. Flipped, that point lies at 0.7.
FlippableTweenSequence<double> OpenContainerRoute::openOpacityTween() {
    return FlippableTweenSequence<double>({{Tween<double>(0.0, 0.0), 1.0 / 5},
                                           {Tween<double>(0.0, 1.0), 1.0 / 5},
                                           {Tween<double>(1.0, 1.0), 3.0 / 5}});
}

QWidget* OpenContainerRoute::createView(QWidget* parent) {
    auto* view = new OpenContainerRouteView(this, parent);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page may keep its close callback longer than the route lives; the call then does
    // nothing.
    QPointer<OpenContainerRoute> self(this);
    _page = _openBuilder([self](std::any value) {
        if (self)
            self->closeContainer(std::move(value));
    });
    // The page is built once per route, so whatever the builder captured can be released now.
    _openBuilder = nullptr;
    _surface = new OpenPageSurface(_page);
    // Painted from its picture until the container has reached the whole navigator.
    QSizePolicy policy = _surface->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    _surface->setSizePolicy(policy);
    layout->addWidget(_surface);
    _surface->hide();
    return view;
}

void OpenContainerRoute::closeContainer(std::any value) {
    if (view())
        Navigator::popRouteOf(view(), std::move(value));
}

void OpenContainerRoute::didPush() {
    // The row's place is held by an empty box of its size from the first frame.
    takeMeasurements(false);
    // Read before connecting, so that the first change already has a previous status to be
    // compared with in transitionWasInterrupted().
    _currentAnimationStatus = animation()->status();
    connect(animation(), &AnimationController::statusChanged, this,
            [this](AnimationStatus status) { statusChanged(status); });
}

void OpenContainerRoute::didPop() {
    // The row may have moved while the page was open: measured after the next frame.
    takeMeasurements(true);
    _pagePicture = {};
}

void OpenContainerRoute::statusChanged(AnimationStatus status) {
    _lastAnimationStatus = _currentAnimationStatus;
    _currentAnimationStatus = status;
    if (status == AnimationStatus::dismissed)
        toggleHideable(false);
    else if (status == AnimationStatus::completed)
        toggleHideable(true);
    // The real page takes over from the painted container at the end and gives way again as soon
    // as the route starts back.
    if (_surface)
        _surface->setVisible(status == AnimationStatus::completed);
    // The next paint that needs the page then takes a new picture, showing it as the user left it.
    if (status != AnimationStatus::completed && _surface && _surface->isHidden())
        _pagePicture = {};
    if (view())
        view()->update();
}

void OpenContainerRoute::toggleHideable(bool hide) {
    if (!_hideable)
        return;
    // In both directions the empty box goes. When hiding, the element's own retained size keeps
    // its room, so it can be measured again on the way back.
    _hideable->setPlaceholderSize(std::nullopt);
    _hideable->setShown(!hide);
}

void OpenContainerRoute::takeMeasurements(bool delayForSourceRoute) {
    if (!navigator())
        return;
    // Taken again on the pop, as the navigator may have been resized while the page was open.
    _endRect = QRectF(QPointF(0, 0), QSizeF(navigator()->size()));
    if (!delayForSourceRoute) {
        measureSource();
        return;
    }
    QPointer<OpenContainerRoute> self(this);
    FrameClock::of(navigator())->addPostFrameCallback([self] {
        if (self)
            self->measureSource();
    });
}

void OpenContainerRoute::measureSource() {
    // A row that is no longer built keeps the rectangle measured before.
    if (!navigator() || !_hideable)
        return;
    // Must come before the placeholder is set below, which hides the child and fixes the box to
    // the size measured here.
    _beginRect = getRect(_hideable, navigator());
    // Its picture before it gives way to the placeholder.
    if (_hideable->child()) {
        const QPixmap picture = pictureOf(_hideable->child());
        if (!picture.isNull())
            _closedPicture = picture;
    }
    _hideable->setPlaceholderSize(_beginRect.size().toSize());
    if (view())
        view()->update();
}

QRectF OpenContainerRoute::getRect(const QWidget* widget, const QWidget* ancestor) {
    // mapTo() requires a real ancestor; an element outside this navigator is mapped through screen
    // coordinates instead.
    const QPoint origin = ancestor->isAncestorOf(widget)
                              ? widget->mapTo(ancestor, QPoint(0, 0))
                              : ancestor->mapFromGlobal(widget->mapToGlobal(QPoint(0, 0)));
    return QRectF(origin, QSizeF(widget->size()));
}

// Closing a page that was fully open goes from completed to reverse and does not count. Closing it
// while it still grows goes from forward to reverse and does.
bool OpenContainerRoute::transitionWasInterrupted() const {
    const auto running = [](const std::optional<AnimationStatus>& s) {
        return s == AnimationStatus::forward || s == AnimationStatus::reverse;
    };
    return running(_lastAnimationStatus) && running(_currentAnimationStatus);
}

// An interrupted run keeps the forward curve and sequences, because switching would make the
// container jump: turned back at 0.3 the page has opacity 0.5, while the flipped sequence gives 0
// there.
bool OpenContainerRoute::runsFlipped() const {
    return animation() && animation()->status() == AnimationStatus::reverse &&
           !transitionWasInterrupted();
}

QRectF OpenContainerRoute::containerRect() const {
    if (!animation())
        return _beginRect;
    const double t = animation()->value();
    const double curved = (runsFlipped() ? _flippedCurve : _curve)->transform(t);
    // Halfway along the curve, an element at y 200 and 80 high in a navigator 800 high gives a
    // container at y 100 and 440 high.
    return lerpValue(_beginRect, _endRect, curved);
}

QColor OpenContainerRoute::containerColor() const {
    // Both ends are the surface colour of the theme the page is built in; made anew each time.
    const QColor surface =
        QColor::fromRgba(AppTheme::of(view() ? view() : navigator()).colorScheme.roles.surface);
    const FlippableTweenSequence<QColor> sequence = colorTween(surface, surface);
    const double t = animation() ? animation()->value() : 0.0;
    return runsFlipped() ? sequence.flipped().transform(t) : sequence.transform(t);
}

double OpenContainerRoute::closedOpacity() const {
    const double t = animation() ? animation()->value() : 0.0;
    return runsFlipped() ? _closedOpacity.flipped().transform(t) : _closedOpacity.transform(t);
}

double OpenContainerRoute::openOpacity() const {
    const double t = animation() ? animation()->value() : 0.0;
    return runsFlipped() ? _openOpacity.flipped().transform(t) : _openOpacity.transform(t);
}

// While the page is fully open there is no placeholder, so on the way back the element's picture
// returns once measureSource() has set one. If the element is gone, the last picture is used.
bool OpenContainerRoute::paintsClosedElement() const {
    return !_hideable || _hideable->placeholderSize().has_value();
}

void OpenContainerRoute::updateTransition() {
    if (view())
        view()->update();
}

void OpenContainerRoute::paintContainer(QPainter& painter) {
    // Once completed, the real page covers the view and there is nothing to paint.
    if (!animation() || animation()->isCompleted())
        return;
    const QRectF rect = containerRect();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The page is drawn at full size below, so the clip is what keeps it inside the container.
    painter.setClipRect(rect);
    painter.fillRect(rect, containerColor());

    if (paintsClosedElement() && !_closedPicture.isNull() && _beginRect.width() > 0) {
        // Scaled to the container's width, anchored top-left.
        const double scale = rect.width() / _beginRect.width();
        painter.setOpacity(closedOpacity());
        painter.drawPixmap(QRectF(rect.topLeft(), _beginRect.size() * scale), _closedPicture,
                           QRectF(_closedPicture.rect()));
    }
    const double open = openOpacity();
    if (open > 0.0 && _surface) {
        // Taken when the page first becomes visible, not at the start, and reused for the
        // following frames.
        if (_pagePicture.isNull()) {
            // The page is hidden and may not have been given its size yet; an empty widget would
            // yield no picture.
            _surface->setGeometry(QRect(QPoint(0, 0), _endRect.size().toSize()));
            _pagePicture = pictureOf(_surface);
        }
        // The page at the navigator's size whatever the container's, anchored top-left.
        painter.setOpacity(open);
        // The source is the picture's whole pixel area, so one grabbed at a higher device pixel
        // ratio still fills the navigator's logical size.
        painter.drawPixmap(QRectF(rect.topLeft(), _endRect.size()), _pagePicture,
                           QRectF(_pagePicture.rect()));
    }
    painter.setOpacity(1.0);
}

// --- OpenContainerBase ---

namespace {

// A free coroutine with its arguments by value: they live in its frame, so the callback still runs
// if the container is destroyed while the page is open.
QCoro::Task<> awaitContainerResult(PopResult<std::any> result,
                                   std::function<void(std::optional<std::any>)> onClosed) {
    std::optional<std::any> value = co_await std::move(result);
    if (onClosed)
        onClosed(std::move(value));
}

}  // namespace

OpenContainerBase::OpenContainerBase(const ClosedContainerBuilder& closedBuilder,
                                     OpenContainerBuilder openBuilder,
                                     std::function<void(std::optional<std::any>)> onClosed,
                                     QWidget* parent)
    : QWidget(parent), _openBuilder(std::move(openBuilder)), _onClosed(std::move(onClosed)) {
    QPointer<OpenContainerBase> self(this);
    // The same callback serves the builder and the tap on the holder, and does nothing after the
    // container is gone.
    const auto open = [self] {
        if (self)
            self->openContainer();
    };
    _hideable = new Hideable(closedBuilder(open));
    _hideable->_onTap = open;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_hideable);
}

void OpenContainerBase::openContainer() {
    Navigator* navigator = Navigator::of(this);
    // One page at a time from one row.
    if (!navigator || _route)
        return;
    // The route gets a copy of the builder and clears that copy after use; the one here stays for
    // the next opening.
    auto* route = new OpenContainerRoute(_openBuilder, _hideable);
    // Set before the push, so a second call during it is refused. The guarded pointer turns null
    // when the route is deleted, which allows the row to open again.
    _route = route;
    detach(awaitContainerResult(navigator->push<std::any>(route), _onClosed),
           QStringLiteral("open container"));
}

}  // namespace ostrune
