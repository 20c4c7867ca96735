/*
 * Paints a rounded box behind an optional child and blends between looks when its state changes.
 * Setters and theme changes go through retarget, which computes the decoration to reach and either
 * jumps to it or runs the controller from 0 to 1; shownDecoration turns the controller's value
 * into what is drawn. A settled panel is drawn from a picture cache shared by the panels of the
 * process, while a moving one is painted directly. Hover and press are laid on top afterwards, so
 * they stay out of the cached pictures.
 */
#include "custom/ui/look/panel.h"

#include <QCache>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "custom/ui/look/look_paint.h"
#include "theme/app_theme.h"
#include "theme/motion/curves.h"
#include "widgets/material/material_colors.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

using ostrune_look::withAlpha;

// The active shadow has a negative spread, so it starts from a box 4 smaller on each side before
// it is blurred. The other looks carry a shadow of alpha 0, which lerp and the painting code read
// as no shadow.
PanelDecoration PanelDecoration::of(const OstruneTheme& theme, bool active, bool alternate) {
    if (active)
        return {withAlpha(theme.accent, 204), withAlpha(theme.accent, 15),
                withAlpha(theme.accent, 77), 28, -4};
    return {theme.line, alternate ? theme.panelAlt : theme.panel, QColor(0, 0, 0, 0), 0, 0};
}

PanelDecoration PanelDecoration::lerp(const PanelDecoration& a, const PanelDecoration& b,
                                      double t) {
    using ostrune_look::mix;
    // A shadow fading in or out keeps the colour of the one that is there.
    const QColor shadowA = a.shadow.alpha() == 0 ? withAlpha(b.shadow, 0) : a.shadow;
    const QColor shadowB = b.shadow.alpha() == 0 ? withAlpha(a.shadow, 0) : b.shadow;
    // Blur and spread follow the same rule as the colour. Going from no shadow to the active one,
    // blur stays at 28 throughout and only the alpha climbs from 0 to 77, so the shadow fades in
    // without growing.
    const double blurA = a.shadow.alpha() == 0 ? b.shadowBlur : a.shadowBlur;
    const double blurB = b.shadow.alpha() == 0 ? a.shadowBlur : b.shadowBlur;
    const double spreadA = a.shadow.alpha() == 0 ? b.shadowSpread : a.shadowSpread;
    const double spreadB = b.shadow.alpha() == 0 ? a.shadowSpread : b.shadowSpread;
    return {mix(a.border, b.border, t), mix(a.fill, b.fill, t), mix(shadowA, shadowB, t),
            blurA + (blurB - blurA) * t, spreadA + (spreadB - spreadA) * t};
}

// The controller starts at 1.0, its settled end, so the first paint shows the target without an
// animation.
OstrunePanel::OstrunePanel(QWidget* child, bool active, bool alternate, QMargins insets,
                           std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      _child(child),
      _active(active),
      _alternate(alternate),
      _insets(insets),
      _onTap(std::move(onTap)),
      _controller(new AnimationController(this, std::chrono::milliseconds(kChangeMs), {}, 1.0)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(_insets);
    layout->setSpacing(0);
    if (_child)
        layout->addWidget(_child);
    setAttribute(Qt::WA_Hover);
    connect(_controller, &AnimationController::valueChanged, this, [this](double) { update(); });
    ostrune_look::followTheme(this, [this] { retarget(false); });
    retarget(false);
}

void OstrunePanel::setActive(bool active) {
    if (_active == active)
        return;
    _active = active;
    retarget(true);
}

void OstrunePanel::setAlternate(bool alternate) {
    if (_alternate == alternate)
        return;
    _alternate = alternate;
    retarget(true);
}

void OstrunePanel::setOnTap(std::function<void()> onTap) {
    _onTap = std::move(onTap);
    update();
}

// The margin is added to the insets given at construction, not to the current margins, so repeated
// calls do not pile up.
void OstrunePanel::setShadowMargin(int margin) {
    _shadowMargin = std::max(0, margin);
    layout()->setContentsMargins(
        _insets + QMargins(_shadowMargin, _shadowMargin, _shadowMargin, _shadowMargin));
    update();
}

PanelDecoration OstrunePanel::shownDecoration() const {
    const double t = _controller->value();
    // Returning the target itself, not a blend at 1, keeps the colours free of rounding, and so
    // the picture key the same for equal looks.
    if (t >= 1.0)
        return _target;
    return PanelDecoration::lerp(_from, _target, Curves::easeOutCubic()->transform(t));
}

void OstrunePanel::retarget(bool animate) {
    const OstruneTheme theme = OstruneTheme::of(this);
    // Taken before the early return, because the ink can change while the decoration stays equal.
    _ink = theme.ink;
    const PanelDecoration next = PanelDecoration::of(theme, _active, _alternate);
    // A change still running is not skipped even when the target is the same: an unanimated call
    // has to end it at once.
    if (next == _target && _controller->value() >= 1.0)
        return;
    if (animate) {
        // The look on screen must be read before the target and the controller change, as it is
        // computed from both. This lets a change interrupted halfway go on from where it is
        // instead of jumping.
        _from = shownDecoration();
        _target = next;
        _controller->setValue(0.0);
        _controller->animateTo(1.0);
    } else {
        _target = next;
        _from = next;
        _controller->setValue(1.0);
    }
    update();
}

// The extra half pixel puts the centre of the 1 wide border on pixel centres, so that it covers
// one row of pixels instead of smearing over two.
QRectF OstrunePanel::box() const {
    const double m = _shadowMargin;
    return QRectF(rect()).adjusted(m + 0.5, m + 0.5, -m - 0.5, -m - 0.5);
}

namespace {

// Holds what the picture depends on, with fractions as whole numbers so that equality is exact: a
// ratio of 1.25 becomes 125, a blur of 28 becomes 280. Anything new that paintPanelDecoration
// draws from must be added here and to qHash, or panels will share wrong pictures.
struct PanelPictureKey {
    QSize size;
    int dpr100;
    int shadowMargin;
    QRgb border;
    QRgb fill;
    QRgb shadow;
    int blur10;
    int spread10;
    bool operator==(const PanelPictureKey&) const = default;
};

size_t qHash(const PanelPictureKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.size.width(), k.size.height(), k.dpr100, k.shadowMargin, k.border,
                      k.fill, k.shadow, k.blur10, k.spread10);
}

// Pages are built anew at every visit with panels of the same few sizes: their pictures are
// kept for the process, costed in KiB.
QCache<PanelPictureKey, QImage>& panelPictures() {
    // The limit is 16 MiB. A 200 by 100 panel at ratio 2 takes 400 * 200 * 4 bytes, about 312 KiB.
    static QCache<PanelPictureKey, QImage> cache(16 * 1024);
    return cache;
}

void paintPanelDecoration(QPainter& painter, const QRectF& box, const PanelDecoration& d) {
    painter.setRenderHint(QPainter::Antialiasing);
    if (d.shadow.alpha() > 0)
        ostrune_look::paintSoftShadow(painter, box, OstrunePanel::kRadius, d.shadow, d.shadowBlur,
                                      d.shadowSpread);
    painter.setPen(QPen(d.border, 1));
    painter.setBrush(d.fill);
    painter.drawPath(ostrune_look::roundedPath(box, OstrunePanel::kRadius));
}

}  // namespace

void OstrunePanel::paintEvent(QPaintEvent*) {
    const PanelDecoration d = shownDecoration();
    QPainter painter(this);
    const QRectF b = box();
    if (_controller->value() < 1.0) {
        // Each frame of a change is drawn once: no picture to keep.
        paintPanelDecoration(painter, b, d);
    } else {
        // Comes before the lookup, so pictures of the size just left make room for the new one.
        ostrune_look::leavePictureSize(panelPictures(), _pictureSize, size());
        const qreal dpr = devicePixelRatioF();
        const PanelPictureKey key{size(),
                                  static_cast<int>(std::lround(dpr * 100)),
                                  _shadowMargin,
                                  d.border.rgba(),
                                  d.fill.rgba(),
                                  d.shadow.rgba(),
                                  static_cast<int>(std::lround(d.shadowBlur * 10)),
                                  static_cast<int>(std::lround(d.shadowSpread * 10))};
        // The cache owns the picture and may delete it at a later insert, so the pointer is used
        // at once and not stored.
        const QImage* picture =
            ostrune_look::keptPicture(panelPictures(), key, size(), dpr, [&](QPainter& p) {
                ++_picturesMade;
                paintPanelDecoration(p, b, d);
            });
        if (picture)
            painter.drawImage(QPointF(0, 0), *picture);
        else
            paintPanelDecoration(painter, b, d);  // too large to keep
    }
    if (_onTap) {
        const double share = stateLayerOpacity(
            ControlState{.enabled = true, .hovered = _hovered, .pressed = _pressed});
        if (share > 0) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ostrune_look::withOpacity(_ink, share));
            painter.drawPath(ostrune_look::roundedPath(b, kRadius));
        }
    }
}

void OstrunePanel::enterEvent(QEnterEvent*) {
    _hovered = true;
    if (_onTap)
        update();
}

void OstrunePanel::leaveEvent(QEvent*) {
    _hovered = false;
    _pressed = false;
    if (_onTap)
        update();
}

void OstrunePanel::mousePressEvent(QMouseEvent* event) {
    // A press in the shadow margin is outside the box and goes to the base class, which ignores it
    // so that the parent can have it.
    if (!_onTap || event->button() != Qt::LeftButton || !box().contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    _pressed = true;
    update();
}

// A tap needs both press and release inside the box; dragging out before letting go cancels it.
// The pressed state is cleared before the callback runs, and no member is touched after it.
void OstrunePanel::mouseReleaseEvent(QMouseEvent* event) {
    if (!_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    _pressed = false;
    update();
    if (_onTap && box().contains(event->position())) {
        const auto tap = _onTap;  // the tap may replace the callback
        tap();
    }
}

}  // namespace ostrune
