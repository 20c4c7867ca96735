/*
 * Blends two lists of segments on a logarithmic scale and strokes the result as arcs of one ring,
 * clockwise from the top. paint takes its segments from interpolatedData, sets aside a gap for
 * each of them and shares the remaining angle in proportion to their magnitudes. A painter keeps
 * one progress for life, so a new frame needs a new painter, and shouldRepaint tells whether that
 * one would differ.
 */
#include "widgets/chart/donut_chart_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <cmath>
#include <numbers>

#include "theme/num_ext_scale.h"

namespace ostrune {

namespace {

const double kLogBaseInv = 1.0 / std::log(10.0);

double toDegrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

}  // namespace

DonutChartPainter::DonutChartPainter(QList<DonutChartData> oldData, QList<DonutChartData> newData,
                                     double progress)
    : _oldData(std::move(oldData)), _newData(std::move(newData)), _progress(progress) {}

// The cut-off meets the curve without a jump: 0.1 gives log10(0.1) + 1 = 0, while 1 gives 1 and 10
// gives 2.
double DonutChartPainter::logTransform(double magnitude) {
    // Also catches NaN, which compares false.
    if (!(magnitude >= 0.1))
        return 0;
    return std::log(magnitude) * kLogBaseInv + 1;
}

double DonutChartPainter::inverseLogTransform(double s) {
    if (!(s > 0))
        return 0;
    return std::pow(10.0, s - 1);
}

double DonutChartPainter::strokeWidth() {
    return NumExt::ap(10);
}

const QList<DonutChartData>& DonutChartPainter::interpolatedData() const {
    if (_interpolated && _interpolated->first == _progress)
        return _interpolated->second;
    QList<DonutChartData> result;
    if (!_newData.isEmpty() && _newData.size() == _oldData.size()) {
        result.reserve(_newData.size());
        for (qsizetype i = 0; i < _newData.size(); ++i) {
            const double lo = logTransform(_oldData.at(i).value());
            const double ln = logTransform(_newData.at(i).value());
            // Moving on the log scale keeps small segments visible beside large ones: halfway from
            // 1 to 100, s is 2, which inverseLogTransform turns into 10 rather than 50.5.
            const double s = lo + (ln - lo) * _progress;
            result.append(DonutChartData(inverseLogTransform(s), _newData.at(i).color()));
        }
    } else {
        result = _newData;
    }
    _interpolated.emplace(_progress, std::move(result));
    return _interpolated->second;
}

void DonutChartPainter::paint(QPainter& painter, QSizeF size) const {
    const QList<DonutChartData>& data = interpolatedData();
    if (data.isEmpty())
        return;
    double sum = 0;
    for (const auto& d : data)
        sum += d.value();
    if (!(sum > 0))
        return;
    const double sw = strokeWidth();
    const double r = std::min(size.width(), size.height()) / 2;
    // Diameter of the stroke's centre line, pulled in by half a stroke so that the outer edge
    // stays in the box: 90 for a box of 100 and a stroke of 10.
    const double d = (r - sw / 2) * 2;
    // Too small a box for the stroke leaves no ring to draw, and no gap angle either.
    if (!(d > sw))
        return;
    // Round caps reach half a stroke past each arc end, so two caps touch when the ends are a
    // chord of sw apart, an angle of 2 * asin(sw / d). The factor 1.2 keeps them clear of each
    // other.
    const double gap = 2 * std::asin(sw / d) * 1.2;
    const double n = static_cast<double>(data.size());
    // Turns negative when the gaps alone fill the circle; no sweep is then positive and nothing is
    // drawn. With d = 90 and sw = 10 a gap is about 15.3 degrees, so that happens from 24 segments
    // on.
    const double space = 2 * std::numbers::pi - n * gap;
    const QPointF centre(size.width() / 2, size.height() / 2);
    const QRectF circle(centre.x() - d / 2, centre.y() - d / 2, d, d);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Angles grow clockwise here and counter-clockwise in Qt.
    double start = gap / 2 - std::numbers::pi / 2;
    for (const auto& segment : data) {
        const double sweep = segment.value() / sum * space;
        if (!(sweep > 0))
            continue;
        QPainterPath arc;
        arc.arcMoveTo(circle, -toDegrees(start));
        arc.arcTo(circle, -toDegrees(start), -toDegrees(sweep));
        painter.setPen(QPen(segment.color(), sw, Qt::SolidLine, Qt::RoundCap));
        painter.drawPath(arc);
        start += sweep + gap;
    }
    painter.restore();
}

// Compares list storage, not contents, which costs the same for lists of any length; equal lists
// held apart count as different.
bool DonutChartPainter::shouldRepaint(const DonutChartPainter& old) const {
    return old._progress != _progress || !old._oldData.isSharedWith(_oldData) ||
           !old._newData.isSharedWith(_newData);
}

}  // namespace ostrune
