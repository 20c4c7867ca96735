/*
 * Draws a stadium-shaped button with a glyph and a label, and runs its callback on a left click.
 * Whether a callback is set decides if the button is enabled; together with the active flag and
 * the theme it gives the look that retarget heads for. The controller's value then blends from the
 * old look to the new one at each paint. The glyph and label are centred as one group, by the same
 * arithmetic in paintEvent and iconRect, so an overlay placed by iconRect lands on the glyph.
 */
#include "custom/ui/look/primary_action.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include "custom/ui/look/look_paint.h"
#include "custom/ui/look/ostrune_theme.h"
#include "theme/app_theme.h"
#include "theme/motion/curves.h"
#include "widgets/material/material_colors.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

using ostrune_look::withAlpha;

namespace {

// Side of the square glyph, shared by the size hint, iconRect and the painting so that they agree.
constexpr double kActionGlyph = 18;

// The colour has no effect on widths, so callers that only measure pass black.
TextStyle actionLabelStyle(const QWidget* widget, const QColor& colour) {
    TextStyle style = TextStyleExtension::toBold(AppTheme::of(widget).textTheme.titleSmall);
    style.color = colour;
    return style;
}

}  // namespace

// Active gives a faint accent fill under accent content, otherwise black content sits on the solid
// accent. Being disabled changes the content colour alone; fill and border stay as they were.
PrimaryActionLook PrimaryActionLook::of(const OstruneTheme& theme, bool active, bool enabled) {
    PrimaryActionLook look = active ? PrimaryActionLook{withAlpha(theme.accent, 38),
                                                        withAlpha(theme.accent, 204), theme.accent}
                                    : PrimaryActionLook{theme.accent, theme.accent, Qt::black};
    if (!enabled)
        look.content = theme.inkMuted;
    return look;
}

OstrunePrimaryAction::OstrunePrimaryAction(bool active, std::function<void()> onPressed,
                                           OstruneGlyphType icon, QString label, QWidget* parent)
    : QWidget(parent),
      _active(active),
      _onPressed(std::move(onPressed)),
      _icon(icon),
      _label(std::move(label)),
      _controller(new AnimationController(this, std::chrono::milliseconds(kChangeMs), {}, 1.0)) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(_controller, &AnimationController::valueChanged, this, [this](double) { update(); });
    ostrune_look::followTheme(this, [this] { retarget(false); });
    retarget(false);
}

void OstrunePrimaryAction::setActive(bool active) {
    if (_active == active)
        return;
    _active = active;
    retarget(true);
}

void OstrunePrimaryAction::setOnPressed(std::function<void()> onPressed) {
    const bool wasEnabled = static_cast<bool>(_onPressed);
    _onPressed = std::move(onPressed);
    // Swapping one callback for another leaves the look as it is, so an animation starts only when
    // the button turns enabled or disabled.
    if (wasEnabled != static_cast<bool>(_onPressed))
        retarget(true);
}

void OstrunePrimaryAction::setLabel(const QString& label) {
    if (_label == label)
        return;
    _label = label;
    update();
}

void OstrunePrimaryAction::setIcon(OstruneGlyphType icon) {
    if (_icon == icon)
        return;
    _icon = icon;
    update();
}

void OstrunePrimaryAction::setIconHidden(bool hidden) {
    if (_iconHidden == hidden)
        return;
    _iconHidden = hidden;
    update();
}

// Must stay in step with the layout in paintEvent. For a 200 by 44 widget and a label 60 wide: the
// box is 199 by 43, room is 199 - 43 - 18 - 8 = 130, the text takes 61, the group 87, and the
// glyph starts at 100 - 43.5 = 56.5.
QRectF OstrunePrimaryAction::iconRect() const {
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const TextStyle style = actionLabelStyle(this, Qt::black);
    const double gap = 8;
    const double room = std::max(0.0, box.width() - 2 * box.height() / 2 - kActionGlyph - gap);
    const double textWidth = std::min(ostrune_look::textWidthOf(_label, style) + 1, room);
    const double left = box.center().x() - (kActionGlyph + gap + textWidth) / 2;
    return {left, box.center().y() - kActionGlyph / 2, kActionGlyph, kActionGlyph};
}

// Fill, border and content move along one eased curve, so they arrive together.
PrimaryActionLook OstrunePrimaryAction::shownLook() const {
    const double t = _controller->value();
    if (t >= 1.0)
        return _target;
    const double e = Curves::easeOutCubic()->transform(t);
    using ostrune_look::mix;
    return {mix(_from.fill, _target.fill, e), mix(_from.border, _target.border, e),
            mix(_from.content, _target.content, e)};
}

void OstrunePrimaryAction::retarget(bool animate) {
    const OstruneTheme theme = OstruneTheme::of(this);
    // The glyph's secondary colours are not part of the look, so they switch at once while the
    // rest blends.
    _glyph.aqua = theme.aqua;
    _glyph.brass = theme.brass;
    const PrimaryActionLook next = PrimaryActionLook::of(theme, _active, bool(_onPressed));
    setCursor(_onPressed ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (animate) {
        // shownLook reads _from, _target and the controller, so it has to run before they are
        // overwritten; a change interrupted halfway then continues from the colours on screen.
        _from = shownLook();
        _target = next;
        _controller->setValue(0.0);
        _controller->animateTo(1.0);
    } else {
        _from = _target = next;
        _controller->setValue(1.0);
    }
    update();
}

QSize OstrunePrimaryAction::sizeHint() const {
    const double text = ostrune_look::textWidthOf(_label, actionLabelStyle(this, Qt::black));
    return {static_cast<int>(text + kActionGlyph + 8 + 40), kHeight};
}

// At this smallest size the round ends take the whole width, so the label's room is clamped to 0
// and the glyph is centred with the gap.
QSize OstrunePrimaryAction::minimumSizeHint() const {
    return {kHeight, kHeight};
}

void OstrunePrimaryAction::paintEvent(QPaintEvent*) {
    const PrimaryActionLook look = shownLook();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath path = ostrune_look::stadiumPath(box);
    painter.setPen(QPen(look.border, 1));
    painter.setBrush(look.fill);
    painter.drawPath(path);
    const double share = stateLayerOpacity(
        ControlState{.enabled = bool(_onPressed), .hovered = _hovered, .pressed = _pressed});
    if (share > 0) {
        painter.setPen(Qt::NoPen);
        // Tinted with the content colour, so hover and press show on the solid fill as well as on
        // the faint one.
        painter.setBrush(ostrune_look::withOpacity(look.content, share));
        painter.drawPath(path);
    }

    // Icon and label centred together; the label gives way first.
    const TextStyle style = actionLabelStyle(this, look.content);
    const double gap = 8;
    // Twice half the height keeps the group clear of the two round ends. Without the lower bound
    // of 0 a narrow button would give the text a negative width.
    const double room = std::max(0.0, box.width() - 2 * box.height() / 2 - kActionGlyph - gap);
    const double textWidth = std::min(ostrune_look::textWidthOf(_label, style) + 1, room);
    const double total = kActionGlyph + gap + textWidth;
    const double left = box.center().x() - total / 2;
    // A copy, because the colour belongs to this frame of the blend while the member keeps just
    // the theme's colours.
    OstruneGlyphPainter glyph = _glyph;
    glyph.type = _icon;
    glyph.color = look.content;
    glyph.active = _active;
    // Only the drawing is skipped: the glyph's width still counts above, so the label does not
    // shift when the glyph is hidden.
    if (!_iconHidden) {
        painter.save();
        painter.translate(left, box.center().y() - kActionGlyph / 2);
        glyph.paint(painter, kActionGlyph);
        painter.restore();
    }
    ostrune_look::paintLine(painter,
                            QRectF(left + kActionGlyph + gap, box.top(), textWidth, box.height()),
                            _label, style);
}

// Hover is tracked without a callback too, so the state is already right if one is set while the
// pointer rests here.
void OstrunePrimaryAction::enterEvent(QEnterEvent*) {
    _hovered = true;
    update();
}

void OstrunePrimaryAction::leaveEvent(QEvent*) {
    _hovered = false;
    _pressed = false;
    update();
}

void OstrunePrimaryAction::mousePressEvent(QMouseEvent* event) {
    // The event is not passed on, so a press on a disabled button does not reach the parent.
    if (!_onPressed || event->button() != Qt::LeftButton)
        return;
    _pressed = true;
    update();
}

void OstrunePrimaryAction::mouseReleaseEvent(QMouseEvent* event) {
    if (!_pressed)
        return;
    _pressed = false;
    update();
    // Releasing outside the widget cancels the click. The test uses the whole rectangle, corners
    // included.
    if (_onPressed && rect().contains(event->position().toPoint())) {
        // Calling a copy lets the callback use setOnPressed without destroying the function that
        // is running.
        const auto pressed = _onPressed;
        pressed();
    }
}

}  // namespace ostrune
