/*
 * Builds the location shown in JSON read errors and the text form of doubles. The path is
 * assembled by putting steps in front of what is already there, so callers must add the innermost
 * key or index first and the outermost last.
 */
#include "models/record.h"

#include <charconv>
#include <cmath>
#include <string>

#include "common/library_text.h"

namespace ostrune {

JsonReadError::JsonReadError(const QString& message) : std::runtime_error(message.toStdString()) {}

QString JsonReadError::describe() const {
    return _path.isEmpty() ? message()
                           : message() + QLatin1String(" (at ") + _path + QLatin1Char(')');
}

// A dot separates two keys but never precedes an index: "widgets" put before "[2].id" gives
// "widgets[2].id".
void JsonReadError::prependKey(std::string_view key) {
    const QString name =
        fromUtf8Text(QByteArrayView(key.data(), static_cast<qsizetype>(key.size())));
    if (_path.isEmpty())
        _path = name;
    else if (_path.startsWith(QLatin1Char('[')))
        _path = name + _path;
    else
        _path = name + QLatin1Char('.') + _path;
}

void JsonReadError::prependIndex(qsizetype index) {
    const QString step = QLatin1Char('[') + QString::number(index) + QLatin1Char(']');
    if (_path.isEmpty() || _path.startsWith(QLatin1Char('[')))
        _path = step + _path;
    else
        _path = step + QLatin1Char('.') + _path;
}

QString formatDouble(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Both zeros compare equal to 0, so only the sign bit can tell them apart.
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    char buffer[64];
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-6 && magnitude < 1e21) {
        // Shortest digits that read back, in positional notation.
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        QString text = QString::fromLatin1(buffer, result.ptr - buffer);
        if (!text.contains(QLatin1Char('.')))
            text += QLatin1String(".0");
        return text;
    }
    // Very large and very small values use an exponent without leading zeros: 1e+21, 1.5e-7.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, result.ptr);
    const auto e = text.find('e');
    // Starts after the 'e' and the exponent's sign. At least two exponent digits are written, so
    // 1.5e-07 becomes 1.5e-7; the loop bound keeps the last digit.
    std::size_t digits = e + 2;
    while (digits + 1 < text.size() && text[digits] == '0')
        text.erase(digits, 1);
    return QString::fromStdString(text);
}

}  // namespace ostrune
