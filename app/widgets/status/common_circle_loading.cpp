/*
 * Paints a turning star driven by two animation controllers, whose value changes each ask for a
 * repaint. paintEvent() redraws the star into the image _star only when its shape, colour or pixel
 * size differs, then draws that image rotated about the widget's centre. The star's size follows
 * the widget's geometry through side() and resolveDimension().
 */
#include "widgets/status/common_circle_loading.h"

#include <QPainter>
#include <cmath>
#include <limits>

#include "theme/app_theme.h"
#include "theme/motion/curves.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/status/rounded_star.h"

namespace ostrune {

void StarPainter::paint(QPainter& painter, double side) const {
    const RoundedStar star{_points, 0.8, 0.5, 0.1, 0, 0.5};
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(star.path(QRectF(0, 0, side, side)), _color);
}

CommonCircleLoading::CommonCircleLoading(QWidget* parent)
    : QWidget(parent),
      _rotateController(new AnimationController(this, std::chrono::seconds(3))),
      _pointsController(new AnimationController(this, std::chrono::seconds(1))) {
    _rotateController->repeat();
    _pointsController->repeat(true);
    connect(_rotateController, &AnimationController::valueChanged, this, [this] { update(); });
    connect(_pointsController, &AnimationController::valueChanged, this, [this] { update(); });
    AppTheme::dependOn(this, [this] { update(); });
}

double CommonCircleLoading::resolveDimension(double maxWidth, double maxHeight) {
    // Zero counts as bounded; NaN fails the comparison and does not. So 100 and 40 give 40, 100
    // and -1 give 100, and -1 with infinity gives 32.
    const auto bounded = [](double v) { return v >= 0 && std::isfinite(v); };
    if (bounded(maxWidth) && bounded(maxHeight))
        return std::min(maxWidth, maxHeight);
    if (bounded(maxWidth))
        return maxWidth;
    if (bounded(maxHeight))
        return maxHeight;
    return kUnboundedSide;
}

double CommonCircleLoading::side() const {
    // An extent at Qt's widget size limit is treated as unbounded, so the other one decides.
    const auto extent = [](int v) {
        return v >= QWIDGETSIZE_MAX ? std::numeric_limits<double>::infinity() : double(v);
    };
    return resolveDimension(extent(width()), extent(height()));
}

double CommonCircleLoading::pointsValue() const {
    // Fractions are kept: an eased value of 0.5 gives 6 points, 0.25 gives 4.5.
    return 3 + 6 * Curves::easeInOut()->transform(_pointsController->value());
}

double CommonCircleLoading::turns() const {
    return _rotateController->value();
}

QSize CommonCircleLoading::sizeHint() const {
    const int s = static_cast<int>(kUnboundedSide);
    return {s, s};
}

void CommonCircleLoading::paintEvent(QPaintEvent*) {
    const double s = side();
    if (s <= 0)
        return;
    const qreal dpr = devicePixelRatioF();
    const StarPainter next(pointsValue(),
                           AppTheme::of(this).colorScheme.color(&ColorRoles::primary));
    // Rounded up so the star is not cut off: a side of 33 at ratio 1.5 needs 49.5, hence 50
    // pixels.
    const QSize pixels(static_cast<int>(std::ceil(s * dpr)), static_cast<int>(std::ceil(s * dpr)));
    // The count forces the first drawing, whatever the other two checks say.
    if (_star.size() != pixels || next.shouldRepaint(_painter) || _starPaints == 0) {
        _painter = next;
        _star = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        _star.setDevicePixelRatio(dpr);
        _star.fill(Qt::transparent);
        QPainter p(&_star);
        _painter.paint(p, s);
        ++_starPaints;
    }
    // The turn moves the finished star; it does not draw it again.
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // With the origin at the centre, the image drawn from -s / 2 turns about its own middle; 0.25
    // turns make 90 degrees.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(turns() * 360);
    painter.drawImage(QPointF(-s / 2, -s / 2), _star);
}

}  // namespace ostrune
