/*
 * Turns a segment into text and into a hash. Both work from the stored magnitude, one more than
 * the value given, so a segment made with 0 reads "DonutChartData{_value: 1.0}".
 */
#include "widgets/chart/donut_chart_data.h"

#include <QHash>
#include <QLocale>
#include <cmath>

namespace ostrune {

namespace {

// Real numbers always show as real numbers: 1 reads "1.0".
QString realText(double v) {
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(v) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

}  // namespace

QString DonutChartData::toString() const {
    return QStringLiteral("DonutChartData{_value: ") + realText(_value) + QLatin1Char('}');
}

size_t qHash(const DonutChartData& data, size_t seed) {
    return (::qHash(data.value(), 0) ^ ::qHash(data.color().rgba64(), 0)) ^ seed;
}

}  // namespace ostrune
