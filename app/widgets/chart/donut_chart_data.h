#pragma once

#include <QColor>
#include <QString>

namespace ostrune {

// One segment of the donut chart. It keeps value + 1, so that 0 still has a logarithm.
class DonutChartData {
public:
    DonutChartData(double value, QColor color) : _value(value + 1), _color(color) {}

    // The magnitude: the value given plus one.
    double value() const { return _value; }
    const QColor& color() const { return _color; }

    bool operator==(const DonutChartData& other) const {
        return _value == other._value && _color == other._color;
    }
    QString toString() const;

private:
    double _value;
    QColor _color;
};

size_t qHash(const DonutChartData& data, size_t seed = 0);

}  // namespace ostrune
