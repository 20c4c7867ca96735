/*
 * Draws three drifting radial gradients into a small cached image and stretches it over the
 * widget. The controller's running value is cut into kSteps steps; a new step marks the picture
 * stale and asks for a paint, and paintEvent redraws it for the time that t() gives. New colours,
 * a new size and a change of reduced motion mark it stale as well. The loop runs only while the
 * layer is set to shown and motion is not reduced.
 */
#include "custom/ui/look/caustics.h"

#include <QEvent>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "custom/ui/look/ostrune_theme.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

std::array<BlobSpec, 3> OstruneCausticsPainter::blobs() const {
    // At t = 0.25 the angle is a quarter turn, so the first blob's x is 0.26 + 0.05 = 0.31 of the
    // width.
    const double a = 2 * std::numbers::pi * t;
    using ostrune_look::withOpacity;
    return {{
        {0.26 + 0.05 * std::sin(a), 0.18 + 0.04 * std::cos(0.8 * a), 0.55,
         withOpacity(accent, 0.04)},
        {0.78 + 0.05 * std::cos(0.9 * a), 0.42 + 0.05 * std::sin(1.1 * a), 0.50,
         withOpacity(aqua, 0.03)},
        {0.50 + 0.06 * std::sin(0.7 * a + 1.2), 0.82 + 0.03 * std::cos(a), 0.62,
         withOpacity(accent, 0.028)},
    }};
}

void OstruneCausticsPainter::paint(QPainter& painter, QSizeF size) const {
    const double w = size.width();
    const double h = size.height();
    if (w <= 0 || h <= 0)
        return;
    painter.save();
    painter.setPen(Qt::NoPen);
    // Radii follow the shorter side, which keeps the blobs round: in an 800 by 400 layer, 0.55
    // gives 220.
    const double side = std::min(w, h);
    for (const BlobSpec& blob : blobs()) {
        const QPointF centre(blob.x * w, blob.y * h);
        const double r = blob.radius * side;
        QRadialGradient gradient(centre, r);
        gradient.setColorAt(0, blob.color);
        gradient.setColorAt(1, ostrune_look::withAlpha(blob.color, 0));
        painter.setBrush(gradient);
        painter.drawEllipse(centre, r, r);
    }
    painter.restore();
}

OstruneCaustics::OstruneCaustics(QWidget* parent)
    : QWidget(parent),
      _controller(new AnimationController(this, std::chrono::milliseconds(kPeriodMs))) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(_controller, &AnimationController::valueChanged, this, [this](double value) {
        if (_reduceMotion)
            return;
        // Everything above the layer repaints with it: only when the picture moves.
        const int step = static_cast<int>(value * kSteps) % kSteps;
        if (step == _step)
            return;
        _step = step;
        _pictureValid = false;
        update();
    });
    _controller->repeat();
}

void OstruneCaustics::setColors(const QColor& accent, const QColor& aqua) {
    if (_painter.accent == accent && _painter.aqua == aqua)
        return;
    _painter.accent = accent;
    _painter.aqua = aqua;
    _pictureValid = false;
    update();
}

void OstruneCaustics::setReduceMotion(bool reduce) {
    if (_reduceMotion == reduce)
        return;
    _reduceMotion = reduce;
    syncLoop();
    _pictureValid = false;
    update();
}

void OstruneCaustics::setShown(bool shown) {
    // Done before the early return, so the widget's visibility follows the call even when the flag
    // stays the same.
    setVisible(shown);
    if (_shown == shown)
        return;
    _shown = shown;
    syncLoop();
}

void OstruneCaustics::syncLoop() {
    // A hidden or still layer asks for no frames.
    const bool run = _shown && !_reduceMotion;
    if (run && !_controller->isAnimating())
        _controller->repeat();
    else if (!run && _controller->isAnimating())
        _controller->stop();
}

double OstruneCaustics::t() const {
    if (_reduceMotion)
        return 0.0;
    // Snapped to the same steps as the handler in the constructor: 0.503 becomes step 110 and
    // returns 0.5. Paints within one step thus see the same t and reuse the picture.
    return static_cast<double>(static_cast<int>(_controller->value() * kSteps) % kSteps) / kSteps;
}

bool OstruneCaustics::event(QEvent* event) {
    // The loop runs on the clock of the window it was started in: follow a move to another.
    if (event->type() == QEvent::ParentChange && _controller->isAnimating())
        _controller->repeat();
    return QWidget::event(event);
}

void OstruneCaustics::resizeEvent(QResizeEvent*) {
    _pictureValid = false;
}

void OstruneCaustics::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0)
        return;
    // Only t can differ from _painter here, as the colours are copied from it; that is why
    // setColors has to clear _pictureValid itself.
    OstruneCausticsPainter next = _painter;
    next.t = t();
    // The blobs are soft: an eighth of the size scaled up smoothly looks the same and costs a
    // sixty-fourth of the pixels.
    const QSize small((width() + kDownscale - 1) / kDownscale,
                      (height() + kDownscale - 1) / kDownscale);
    if (!_pictureValid || _picture.size() != small || next.shouldRepaint(_painter)) {
        _painter = next;
        if (_picture.size() != small)
            _picture = QImage(small, QImage::Format_ARGB32_Premultiplied);
        _picture.fill(Qt::transparent);
        QPainter p(&_picture);
        p.setRenderHint(QPainter::Antialiasing);
        // Lets the painter work in the layer's own coordinates while the pixels land in the small
        // image.
        p.scale(1.0 / kDownscale, 1.0 / kDownscale);
        _painter.paint(p, QSizeF(width(), height()));
        _pictureValid = true;
        ++_draws;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretched to the padded size, not the widget's, so the scale stays exactly kDownscale; the
    // overhang is clipped.
    painter.drawImage(QRectF(0, 0, small.width() * kDownscale, small.height() * kDownscale),
                      _picture);
}

}  // namespace ostrune
