/*
 * Paints a sliding switch whose checked state and thumb position are kept separately.
 * QAbstractButton holds the state, which picks the colours at once, while the animation controller
 * holds a value from 0 to 1 that places and sizes the thumb. A click flips the state and then
 * animates the value towards it; setChecked() from code moves the value straight to its end.
 * Changes of the value schedule a repaint, and paintEvent() combines the two.
 */
#include "widgets/material/material_switch.h"

#include <QPainter>
#include <QStyleOption>

#include "widgets/material/material_colors.h"
#include "widgets/material/material_style.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

namespace {

constexpr Duration kToggleDuration{200};
// Thumb and state layer sizes are diameters in pixels.
constexpr double kThumbOff = 16;
constexpr double kThumbOn = 24;
constexpr double kThumbPressed = 28;
constexpr double kStateLayer = 40;

}  // namespace

MaterialSwitch::MaterialSwitch(QWidget* parent)
    : QAbstractButton(parent), _position(new AnimationController(this, kToggleDuration)) {
    setCheckable(true);
    setStyle(MaterialStyle::shared());
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(_position, &AnimationController::valueChanged, this, [this] { update(); });
}

// The thumb's centre stops 16 pixels from the track's end and the layer's radius is 20, so it
// sticks out by 4 on each side: 52 + 8 = 60 wide and 40 high.
QSize MaterialSwitch::sizeHint() const {
    // Room for the state layer that reaches past the track at both ends.
    return {kTrackWidth + 8, static_cast<int>(kStateLayer)};
}

double MaterialSwitch::position() const {
    return _position->value();
}

void MaterialSwitch::checkStateSet() {
    // Set from code: no animation.
    _position->setValue(isChecked() ? 1.0 : 0.0);
    // The colours depend on isChecked() as well as on the position, so a repaint is requested here
    // too.
    update();
}

void MaterialSwitch::nextCheckState() {
    // The base class must flip the state first, because follow() reads isChecked() to choose its
    // target.
    QAbstractButton::nextCheckState();
    follow();
}

void MaterialSwitch::follow() {
    if (isChecked())
        _position->animateTo(1.0, kToggleDuration, Curves::easeOut());
    else
        _position->animateTo(0.0, kToggleDuration, Curves::easeOut());
}

bool MaterialSwitch::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

QRectF MaterialSwitch::trackRect() const {
    return {(width() - kTrackWidth) / 2.0, (height() - kTrackHeight) / 2.0, double(kTrackWidth),
            double(kTrackHeight)};
}

void MaterialSwitch::paintEvent(QPaintEvent*) {
    QStyleOption option;
    option.initFrom(this);
    // initFrom() fills in the general widget flags but knows nothing of a button being down, so
    // the pressed flag is added by hand.
    if (isDown())
        option.state |= QStyle::State_Sunken;
    const ControlState state = MaterialStyle::stateOf(&option);
    const ColorRoles& roles = materialRoles(this);
    const double t = _position->value();
    const bool on = isChecked();

    QColor track, thumb, border;
    if (state.enabled) {
        track = on ? roleColor(roles.primary) : roleColor(roles.surfaceContainerHighest);
        thumb = on ? roleColor(roles.onPrimary) : roleColor(roles.outline);
        border = on ? QColor(Qt::transparent) : roleColor(roles.outline);
        if (!on && (state.hovered || state.pressed))
            thumb = roleColor(roles.onSurfaceVariant);
        if (on && (state.hovered || state.pressed))
            thumb = roleColor(roles.primaryContainer);
    } else {
        track = on ? withAlpha(roles.onSurface, StateOpacity::disabledContainer)
                   : withAlpha(roles.surfaceContainerHighest, StateOpacity::disabledContainer);
        thumb = on ? roleColor(roles.surface)
                   : withAlpha(roles.onSurface, StateOpacity::disabledContent);
        border = on ? QColor(Qt::transparent)
                    : withAlpha(roles.onSurface, StateOpacity::disabledContainer);
    }

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF trackBox = trackRect();
    const double radius = kTrackHeight / 2.0;
    p.setPen(border.alpha() ? QPen(border, 2.0) : QPen(Qt::NoPen));
    p.setBrush(track);
    // A 2 pixel border is drawn on a path inset by 1, so the track measures the same with and
    // without it.
    p.drawRoundedRect(border.alpha() ? trackBox.adjusted(1, 1, -1, -1) : trackBox, radius, radius);

    // The thumb's centre runs between the middles of the two ends of the track.
    const double left = trackBox.left() + radius;
    const double right = trackBox.right() - radius;
    // The centre travels 52 - 32 = 20 pixels. At t = 0.5 it is in the middle of the track and the
    // thumb is 16 + 8 * 0.5 = 20 pixels wide, unless a press sets it to 28.
    const QPointF centre(left + (right - left) * t, trackBox.center().y());
    double size = kThumbOff + (kThumbOn - kThumbOff) * t;
    if (state.pressed)
        size = kThumbPressed;
    const double layer = stateLayerOpacity(state);
    // Drawn after the track and before the thumb, so it tints the one and stays beneath the other.
    if (layer > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(on ? roles.primary : roles.onSurface, layer));
        p.drawEllipse(centre, kStateLayer / 2, kStateLayer / 2);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(thumb);
    p.drawEllipse(centre, size / 2, size / 2);
    if (state.focused)
        MaterialStyle::drawFocusRing(&p, trackBox, radius, roles);
}

}  // namespace ostrune
