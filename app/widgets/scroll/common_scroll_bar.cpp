/*
 * Paints a scroll bar whose thumb fades in and out with the _fade controller. reveal drops any
 * waiting timer and plays the fade forward; scheduleFade waits and then plays it backward. Value
 * changes, the pointer and the mouse release drive the two, so that no fade is scheduled while the
 * thumb is held or hovered.
 */
#include "widgets/scroll/common_scroll_bar.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include "widgets/material/material_colors.h"
#include "widgets/material/material_style.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

namespace {

constexpr Duration kScrollBarFade{300};
constexpr Duration kScrollBarTimeToFade{600};

}  // namespace

CommonScrollBar::CommonScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent), _fade(new AnimationController(this, kScrollBarFade)) {
    setStyle(MaterialStyle::shared());
    setAttribute(Qt::WA_Hover);
    // The thumb is translucent and the track often missing, so Qt has to paint what lies behind
    // the bar first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(_fade, &AnimationController::valueChanged, this, [this] { update(); });
}

CommonScrollBar::~CommonScrollBar() {
    // The waiting callback captures this and must not outlive the bar.
    if (_fadeTimer)
        scheduler().cancel(*_fadeTimer);
}

void CommonScrollBar::setTrackVisibility(bool always) {
    _trackAlways = always;
    update();
}

void CommonScrollBar::setThumbVisibility(bool always) {
    _thumbAlways = always;
    update();
}

double CommonScrollBar::thumbOpacity() const {
    return _thumbAlways ? 1.0 : _fade->value();
}

QSize CommonScrollBar::sizeHint() const {
    return orientation() == Qt::Vertical ? QSize(kThickness, 60) : QSize(60, kThickness);
}

void CommonScrollBar::sliderChange(SliderChange change) {
    QScrollBar::sliderChange(change);
    if (change == SliderValueChange) {
        reveal();
        // While the thumb is held or the pointer is over the bar, the fade is left to
        // mouseReleaseEvent or leaveEvent.
        if (!isSliderDown() && !underMouse())
            scheduleFade();
    }
}

void CommonScrollBar::enterEvent(QEnterEvent* event) {
    QScrollBar::enterEvent(event);
    reveal();
}

void CommonScrollBar::leaveEvent(QEvent* event) {
    QScrollBar::leaveEvent(event);
    if (!isSliderDown())
        scheduleFade();
}

void CommonScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    QScrollBar::mouseReleaseEvent(event);
    if (!underMouse())
        scheduleFade();
}

void CommonScrollBar::reveal() {
    if (_fadeTimer) {
        scheduler().cancel(*_fadeTimer);
        _fadeTimer.reset();
    }
    // A fade-in under way is left to run, so a burst of scroll steps does not restart it, while a
    // fade-out is turned round.
    if (_fade->value() < 1.0 &&
        !(_fade->isAnimating() && _fade->status() == AnimationStatus::forward))
        _fade->forward();
}

void CommonScrollBar::scheduleFade() {
    // The wait starts over with each call: scroll steps at 0 and 400 begin the fade at 1000, not
    // at 600.
    if (_fadeTimer)
        scheduler().cancel(*_fadeTimer);
    _fadeTimer = scheduler().schedule(kScrollBarTimeToFade, [this] {
        _fadeTimer.reset();
        _fade->reverse();
    });
}

void CommonScrollBar::paintEvent(QPaintEvent*) {
    // With nothing to scroll neither track nor thumb is drawn, even when forced visible.
    if (maximum() <= minimum())
        return;
    const ColorRoles& roles = materialRoles(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_trackAlways) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(roles.onSurface, 0.05));
        p.drawRect(rect());
    }
    const double opacity = thumbOpacity();
    if (opacity <= 0)
        return;
    const QRect thumb =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
    // The state sets the strength and the fade scales it: an idle thumb half faded is drawn at 0.3
    // * 0.5 = 0.15.
    double share = 0.3;
    if (isSliderDown())
        share = 0.6;
    else if (underMouse())
        share = 0.5;
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(roles.onSurface, share * opacity));
    // Half the thinner side caps the radius: a thumb 6 wide gets 3, which makes its ends round.
    const double radius = std::min(kRadius, std::min(thumb.width(), thumb.height()) / 2.0);
    p.drawRoundedRect(QRectF(thumb), radius, radius);
}

}  // namespace ostrune
