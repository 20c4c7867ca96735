/*
 * Turns presses, drags and holds into a choice among equal segments and slides a thumb under the
 * highlighted one. The mouse handlers use _arena to tell taps from drags and call onDown,
 * onUpdate, onEnd, onCancel and onTapUp with positions that exclude the padding. Those change
 * _pressed and _highlighted; refreshSegments then passes the looks to the segments, and
 * updateThumb computes the rect that paintEvent draws. After construction _selected changes only
 * in setSelectedEntry: gestures merely emit entryChosen, and the owner answers with the new value.
 */
#include "widgets/tab_bar/common_tab_bar.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "theme/app_theme.h"
#include "theme/motion/curve.h"
#include "theme/motion/spring_simulation.h"
#include "theme/rounded_superellipse.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/tab_bar/tab_bar_segment.h"

namespace ostrune {

namespace {

// One segment as assistive technologies see it: a tab that can be pressed and is selected
// while it holds the owner's value.
class TabBarSegmentAccessible final : public QAccessibleWidget {
public:
    explicit TabBarSegmentAccessible(TabBarSegment* segment)
        : QAccessibleWidget(segment, QAccessible::PageTab) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return segment()->text();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        s.focusable = false;
        const auto* owner = bar();
        // Follows the owner's value, not the highlight, which can run ahead of it during a drag.
        s.selected = owner && owner->selectedEntry() == segment()->entryIndex();
        s.disabled = owner && owner->isEntryDisabled(segment()->entryIndex());
        return s;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            if (auto* owner = bar())
                owner->accessibilityTap(segment()->entryIndex());
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    TabBarSegment* segment() const { return static_cast<TabBarSegment*>(widget()); }
    CommonTabBarBase* bar() const {
        // Null when the parent is not a tab bar, so callers check before using it.
        return qobject_cast<CommonTabBarBase*>(segment()->parentWidget());
    }
};

QAccessibleInterface* tabBarSegmentAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("ostrune::TabBarSegment")) {
        if (auto* segment = qobject_cast<TabBarSegment*>(object))
            return new TabBarSegmentAccessible(segment);
    }
    // Null tells Qt that this factory does not handle the class, so others can be asked.
    return nullptr;
}

}  // namespace

CommonTabBarBase::CommonTabBarBase(const QStringList& labels, std::optional<int> selected,
                                   const QColor& thumbColor, QSet<int> disabled, QMarginsF padding,
                                   QWidget* parent)
    : QWidget(parent),
      _selected(selected),
      _highlighted(selected),
      _disabled(std::move(disabled)),
      _thumbColor(thumbColor),
      _padding(padding),
      _thumbController(new AnimationController(this, kThumbDuration)),
      _thumbScaleController(new AnimationController(this, kThumbDuration)) {
    // The initialiser of a function-local static runs once per process, so further bars do not
    // install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(tabBarSegmentAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Made in their first look, so nothing animates into place.
    for (int i = 0; i < labels.size(); ++i) {
        _segments.append(new TabBarSegment(
            labels.at(i), i, {.highlighted = _highlighted == i, .enabled = !_disabled.contains(i)},
            this));
    }
    // A slide step has to recompute the rect before repainting. The scale below is read while
    // painting, so a repaint is enough there.
    connect(_thumbController, &AnimationController::valueChanged, this, [this] {
        updateThumb();
        update();
    });
    connect(_thumbScaleController, &AnimationController::valueChanged, this,
            qOverload<>(&QWidget::update));
    refreshSegments();
    relayout();
}

CommonTabBarBase::~CommonTabBarBase() {
    cancelHold();
}

bool CommonTabBarBase::isThumbDragging() const {
    // _startedOnSelected has a value only between onDown and the end of the gesture, so this turns
    // false by itself once onEnd or onCancel resets it.
    return _startedOnSelected.value_or(false) && !_startedOnDisabled;
}

double CommonTabBarBase::thumbScale() const {
    return _thumbScaleTween.transform(_thumbScaleController->value());
}

std::optional<QRectF> CommonTabBarBase::currentThumbRect() const {
    if (!_currentThumbRect)
        return std::nullopt;
    // The stored rect is in layout coordinates, which start inside the padding; the shift turns it
    // into widget coordinates.
    return _currentThumbRect->translated(_padding.left(), _padding.top());
}

std::optional<QRectF> CommonTabBarBase::paintedThumbRect() const {
    if (!_currentThumbRect || !_highlighted)
        return std::nullopt;
    return SegmentedLayout::scaledThumb(*currentThumbRect(), thumbScale(),
                                        locationOf(*_highlighted));
}

QRectF CommonTabBarBase::segmentRect(int entry) const {
    return SegmentedLayout::segmentRect(screenIndexOf(entry), _segmentWidth, _segmentHeight)
        .translated(_padding.left(), _padding.top());
}

QList<SegmentIntrinsics> CommonTabBarBase::segmentIntrinsics() const {
    QList<SegmentIntrinsics> result;
    result.reserve(_segments.size());
    for (const auto* segment : _segments)
        result.append(segment->intrinsics());
    return result;
}

QSizeF CommonTabBarBase::dryLayout(const BoxConstraints& constraints) const {
    const double h = _padding.left() + _padding.right();
    const double v = _padding.top() + _padding.bottom();
    // The padding is taken off the limits before measuring and added back to the result. With 3 on
    // each side, a maximum width of 100 leaves 94 for the segments; limits smaller than the
    // padding become 0.
    const BoxConstraints inner{
        std::max(0.0, constraints.minWidth - h), std::max(0.0, constraints.maxWidth - h),
        std::max(0.0, constraints.minHeight - v), std::max(0.0, constraints.maxHeight - v)};
    const QSizeF size = SegmentedLayout::overallSize(segmentIntrinsics(), inner);
    return constraints.constrain(size + QSizeF(h, v));
}

std::optional<double> CommonTabBarBase::baseline() const {
    std::optional<double> result;
    for (const auto* segment : _segments) {
        const auto b = segment->intrinsics().baseline;
        if (!b)
            continue;
        // Assumes the content is centred vertically in its segment, so half of the spare height
        // lies above it. The smallest y wins, and the result stays empty when no segment has a
        // baseline.
        const double y =
            segment->y() + (segment->height() - segment->intrinsics().maxHeight) / 2 + *b;
        result = result ? std::min(*result, y) : y;
    }
    return result;
}

QSize CommonTabBarBase::sizeHint() const {
    const QSizeF size = dryLayout({});
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize CommonTabBarBase::minimumSizeHint() const {
    // Zero width lets a layout squeeze the bar below its preferred width, while the height stays
    // as hinted.
    return {0, sizeHint().height()};
}

void CommonTabBarBase::setThumbColor(const QColor& color) {
    if (color == _thumbColor)
        return;
    _thumbColor = color;
    update();
}

void CommonTabBarBase::setSelectedEntry(std::optional<int> entry) {
    // The value is recorded even during a thumb drag, because onEnd compares the highlight with it
    // to decide whether there is anything to report.
    _selected = entry;
    // A drag of the thumb owns the highlight until it ends.
    if (!isThumbDragging() && _highlighted != entry) {
        // The spring has to be running before updateThumb, which moves the thumb straight to its
        // target when no animation is under way.
        startThumbSpring();
        _highlighted = entry;
        refreshSegments();
        updateThumb();
        update();
    } else {
        refreshSegments();
    }
}

void CommonTabBarBase::setDisabledEntries(QSet<int> disabled) {
    if (disabled == _disabled)
        return;
    _disabled = std::move(disabled);
    refreshSegments();
}

void CommonTabBarBase::accessibilityTap(int entry) {
    if (entry < 0 || entry >= count() || _disabled.contains(entry))
        return;
    // Leaves the highlight alone; the thumb moves once the owner sets the new value.
    report(entry);
}

bool CommonTabBarBase::rightToLeft() const {
    return layoutDirection() == Qt::RightToLeft;
}

int CommonTabBarBase::screenIndexOf(int entry) const {
    // Mirroring is its own inverse, so entryAtScreen uses the same sum: of four entries in a
    // right-to-left layout, entry 0 is at screen index 3, and index 3 leads back to entry 0.
    return rightToLeft() ? static_cast<int>(count()) - 1 - entry : entry;
}

int CommonTabBarBase::entryAtScreen(int screenIndex) const {
    return rightToLeft() ? static_cast<int>(count()) - 1 - screenIndex : screenIndex;
}

SegmentLocation CommonTabBarBase::locationOf(int entry) const {
    const int screen = screenIndexOf(entry);
    // Tested first, so a lone segment counts as leftmost.
    if (screen == 0)
        return SegmentLocation::leftmost;
    if (screen == count() - 1)
        return SegmentLocation::rightmost;
    return SegmentLocation::inbetween;
}

QPointF CommonTabBarBase::toLayout(QPointF widgetPos) const {
    return widgetPos - QPointF(_padding.left(), _padding.top());
}

int CommonTabBarBase::segmentForXPosition(double x) const {
    return entryAtScreen(
        static_cast<int>(SegmentedLayout::closestSegmentIndex(x, count(), _segmentWidth)));
}

bool CommonTabBarBase::hasDraggedTooFar(QPointF layoutPos) const {
    const double w = static_cast<double>(count()) * _segmentWidth +
                     SegmentedLayout::totalSeparatorWidth(count());
    const double h = _segmentHeight;
    // Each term is the distance beyond the bar's edge on that axis, 0 while inside. On a bar 300
    // wide, x = 340 gives 190 - 150 = 40; with 30 below the bar the sum is 2500, exactly the
    // limit, which does not yet count as too far.
    const double dx = std::max(std::abs(layoutPos.x() - w / 2) - w / 2, 0.0);
    const double dy = std::max(std::abs(layoutPos.y() - h / 2) - h / 2, 0.0);
    return dx * dx + dy * dy > kDragAwayDistance * kDragAwayDistance;
}

void CommonTabBarBase::report(int entry) {
    emit entryChosen(entry);
}

void CommonTabBarBase::onDown(QPointF layoutPos) {
    const int entry = segmentForXPosition(layoutPos.x());
    // Compared with the highlight, since that is where the user sees the thumb.
    _startedOnSelected = _highlighted == entry;
    _startedOnDisabled = _disabled.contains(entry);
    if (_startedOnDisabled)
        return;
    onPressedChangedByGesture(entry);
    if (isThumbDragging())
        playThumbScaleAnimation(false);
}

void CommonTabBarBase::onUpdate(QPointF layoutPos) {
    const int entry = segmentForXPosition(layoutPos.x());
    // Passing over a disabled entry changes nothing: press and highlight stay on the last enabled
    // one. A gesture that began on a disabled entry has no effect at all here.
    if (_startedOnDisabled || _disabled.contains(entry))
        return;
    if (isThumbDragging()) {
        onPressedChangedByGesture(entry);
        onHighlightChangedByGesture(entry);
    } else {
        // Off the thumb only the pressed look follows the pointer. It is dropped when the pointer
        // strays too far and returns when it comes back.
        onPressedChangedByGesture(hasDraggedTooFar(layoutPos) ? std::nullopt
                                                              : std::optional<int>(entry));
    }
}

void CommonTabBarBase::onEnd() {
    if (isThumbDragging()) {
        playThumbScaleAnimation(true);
        // Reported while the drag still counts as running. An owner that answers at once only has
        // its value recorded, as the highlight is already in place.
        if (_highlighted && _highlighted != _selected)
            report(*_highlighted);
    } else if (_pressed) {
        const int pressed = *_pressed;
        onHighlightChangedByGesture(pressed);
        if (pressed != _selected)
            report(pressed);
    }
    onPressedChangedByGesture(std::nullopt);
    _startedOnSelected.reset();
    // Needed once more after the reset, so that the segments learn that the thumb is no longer
    // being dragged.
    refreshSegments();
}

void CommonTabBarBase::onCancel() {
    if (isThumbDragging())
        playThumbScaleAnimation(true);
    onPressedChangedByGesture(std::nullopt);
    _startedOnSelected.reset();
    refreshSegments();
}

void CommonTabBarBase::onTapUp(QPointF layoutPos) {
    if (isThumbDragging())
        return;
    const int entry = segmentForXPosition(layoutPos.x());
    onPressedChangedByGesture(std::nullopt);
    // A tap does not move the highlight itself; the owner's answer does. Tapping the selected
    // entry reports nothing.
    if (entry != _selected && !_disabled.contains(entry))
        report(entry);
}

void CommonTabBarBase::onPressedChangedByGesture(std::optional<int> entry) {
    if (_pressed == entry)
        return;
    _pressed = entry;
    refreshSegments();
}

void CommonTabBarBase::onHighlightChangedByGesture(std::optional<int> entry) {
    if (_highlighted == entry)
        return;
    _highlighted = entry;
    startThumbSpring();
    refreshSegments();
    updateThumb();
    update();
}

void CommonTabBarBase::startThumbSpring() {
    // Dropping the old tween makes updateThumb build a new one from where the thumb is now, so a
    // change of direction halfway does not make it jump.
    _thumbTween.reset();
    _thumbController->animateWith(std::make_shared<SpringSimulation>(thumbSpringSimulation()));
}

void CommonTabBarBase::playThumbScaleAnimation(bool grow) {
    // Starts from the scale shown at this moment, which has to be read before the controller is
    // restarted on the next line.
    _thumbScaleTween = Tween<double>(thumbScale(), grow ? 1.0 : kThumbPressedScale);
    _thumbScaleController->animateWith(std::make_shared<SpringSimulation>(thumbSpringSimulation()));
    update();
}

void CommonTabBarBase::relayout() {
    const QList<SegmentIntrinsics> intrinsics = segmentIntrinsics();
    const double innerWidth = std::max(0.0, width() - _padding.left() - _padding.right());
    _segmentWidth = SegmentedLayout::childWidth(intrinsics, BoxConstraints::tight({innerWidth, 0}));
    _segmentHeight = SegmentedLayout::childHeight(intrinsics);
    for (int entry = 0; entry < count(); ++entry) {
        const QRectF r = segmentRect(entry);
        // Both edges are rounded, not the width, to keep each within half a pixel of its true
        // place: 33.4 to 66.7 becomes 33 to 67, where a rounded width of 33 would end at 66.
        const int left = static_cast<int>(std::lround(r.left()));
        const int right = static_cast<int>(std::lround(r.right()));
        _segments.at(entry)->setGeometry(left, static_cast<int>(std::lround(r.top())), right - left,
                                         static_cast<int>(std::lround(r.height())));
        _segments.at(entry)->setLocation(locationOf(entry));
    }
    updateThumb();
    update();
}

void CommonTabBarBase::updateThumb() {
    if (!_highlighted || count() == 0) {
        // With the rect forgotten, the next highlight has no place to slide from: its tween starts
        // and ends at the target, so the thumb simply appears there.
        _currentThumbRect.reset();
        return;
    }
    const QRectF segment =
        SegmentedLayout::segmentRect(screenIndexOf(*_highlighted), _segmentWidth, _segmentHeight);
    // The thumb reaches one pixel past its segment on both sides.
    const QRectF target = segment.adjusted(-1, 0, 1, 0);
    const QRectF first = SegmentedLayout::segmentRect(0, _segmentWidth, _segmentHeight);
    const QRectF last = SegmentedLayout::segmentRect(count() - 1, _segmentWidth, _segmentHeight);
    const auto inBound = [&](const QRectF& r) {
        return SegmentedLayout::moveThumbRectInBound(r, first, last);
    };
    if (_thumbController->isAnimating()) {
        if (!_thumbTween) {
            _thumbTween.emplace(_currentThumbRect ? inBound(*_currentThumbRect) : target, target);
        } else if (_thumbTween->end() != target) {
            // Heads for the moved target within the rest of the running slide.
            _thumbTween.emplace(_currentThumbRect ? inBound(*_currentThumbRect) : target, target,
                                std::make_shared<Interval>(_thumbController->value(), 1.0));
        }
    } else {
        // With no slide under way the thumb sits right on its target, so a resize moves it without
        // animation.
        _thumbTween.reset();
    }
    _currentThumbRect = _thumbTween ? _thumbTween->transform(_thumbController->value()) : target;
}

// Derives every look afresh from the current state, so it has to run after any change to the
// pressed, highlighted or disabled entries or to the drag flag.
void CommonTabBarBase::refreshSegments() {
    const bool dragging = isThumbDragging();
    for (auto* segment : _segments) {
        const int entry = segment->entryIndex();
        segment->setLook({.pressed = _pressed == entry,
                          .highlighted = _highlighted == entry,
                          .enabled = !_disabled.contains(entry),
                          .thumbDragging = dragging});
    }
}

void CommonTabBarBase::paintEvent(QPaintEvent*) {
    const auto thumb = paintedThumbRect();
    if (!thumb)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipPath(roundedSuperellipse(rect(), kTrackRadius));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kThumbEdgeColor));
    // Drawn half a pixel larger on all sides, with the radius enlarged to match, so a thin rim
    // remains visible around the thumb painted over it.
    p.drawPath(roundedSuperellipse(thumb->adjusted(-0.5, -0.5, 0.5, 0.5), kThumbRadius + 0.5));
    p.setBrush(_thumbColor);
    p.drawPath(roundedSuperellipse(*thumb, kThumbRadius));
}

void CommonTabBarBase::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void CommonTabBarBase::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) {
        // A new font can change the preferred size, so the parent layout is told before the
        // segments are placed again.
        updateGeometry();
        relayout();
    }
}

void CommonTabBarBase::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shown means placed under its window, where the theme is provided.
    if (!_themeWatched) {
        // The flag takes the result of the subscription, so an attempt that fails is repeated at
        // the next show.
        _themeWatched = AppTheme::dependOn(this, [this] {
            for (auto* segment : _segments)
                segment->update();
        });
    }
}

void CommonTabBarBase::acceptDrag(QPointF layoutPos) {
    _arena = Arena::dragging;
    _tapAlive = false;
    cancelHold();
    // Applies the movement made before the drag was recognised, instead of waiting for the next
    // move event.
    onUpdate(layoutPos);
}

void CommonTabBarBase::cancelHold() {
    if (_holdTimer)
        scheduler().cancel(*_holdTimer);
    _holdTimer.reset();
}

void CommonTabBarBase::resetArena() {
    cancelHold();
    _arena = Arena::idle;
    _tapAlive = false;
}

void CommonTabBarBase::mousePressEvent(QMouseEvent* event) {
    // One gesture at a time: a press that arrives during another is passed on to the parent.
    if (event->button() != Qt::LeftButton || _arena != Arena::idle || isThumbDragging() ||
        count() == 0) {
        event->ignore();
        return;
    }
    event->accept();
    _arena = Arena::possible;
    _tapAlive = true;
    _downPos = event->position();
    // A long hold wins the pointer for the drag, so letting go ends it like a drag.
    _holdTimer = scheduler().schedule(kLongPressDuration, [self = QPointer(this)] {
        // The bar may be gone or the gesture over by the time this runs. QPointer reads null after
        // the widget's destruction.
        if (!self || self->_arena != Arena::possible)
            return;
        self->_holdTimer.reset();
        self->_arena = Arena::dragging;
        self->_tapAlive = false;
    });
    onDown(toLayout(_downPos));
}

void CommonTabBarBase::mouseMoveEvent(QMouseEvent* event) {
    if (_arena == Arena::idle) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF pos = event->position();
    if (_arena == Arena::dragging) {
        onUpdate(toLayout(pos));
        return;
    }
    const QPointF moved = pos - _downPos;
    // In practice this concerns vertical movement, since more than 2 pixels sideways starts a drag
    // anyway. Moving by (1, 20) ends both the tap and the hold without starting a drag, so letting
    // go then chooses nothing.
    if (std::hypot(moved.x(), moved.y()) > kTapSlop) {
        _tapAlive = false;
        cancelHold();
    }
    if (std::abs(moved.x()) > kDragSlop)
        acceptDrag(toLayout(pos));
}

void CommonTabBarBase::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || _arena == Arena::idle) {
        event->ignore();
        return;
    }
    event->accept();
    // Copied first because resetArena clears both. Resetting before the handlers run means that
    // owner code called from them finds the bar ready for a new press.
    const Arena arena = _arena;
    const bool tap = _tapAlive;
    resetArena();
    if (arena == Arena::dragging) {
        onEnd();
        return;
    }
    // The drag never started: it gives up, and a tap that stayed put wins.
    onCancel();
    // Has to follow onCancel, which ends the thumb drag state; while that lasts, onTapUp returns
    // at once.
    if (tap)
        onTapUp(toLayout(event->position()));
}

}  // namespace ostrune
