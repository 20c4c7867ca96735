#pragma once

#include <QList>
#include <QSizeF>
#include <optional>

#include "widgets/chart/donut_chart_data.h"

class QPainter;

namespace ostrune {

// Draws one frame of the donut chart: segments moved from the old magnitudes to the new ones on
// a logarithmic scale, as round-capped arcs with gaps between them.
class DonutChartPainter {
public:
    DonutChartPainter(QList<DonutChartData> oldData, QList<DonutChartData> newData,
                      double progress);

    // 0 below 0.1, else log10(m) + 1; the inverse gives 0 for s <= 0, else 10^(s - 1).
    static double logTransform(double magnitude);
    static double inverseLogTransform(double s);

    // The segments at the painter's progress: moved one by one when both lists have the same
    // number of segments, else the new list as it is. Computed once per progress.
    const QList<DonutChartData>& interpolatedData() const;
    // The width of the ring, grown with the text scale.
    static double strokeWidth();

    void paint(QPainter& painter, QSizeF size) const;
    bool shouldRepaint(const DonutChartPainter& old) const;

    double progress() const { return _progress; }

private:
    QList<DonutChartData> _oldData;
    QList<DonutChartData> _newData;
    double _progress;
    mutable std::optional<std::pair<double, QList<DonutChartData>>> _interpolated;
};

}  // namespace ostrune
