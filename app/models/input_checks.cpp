#include "models/input_checks.h"

#include <QUrl>

namespace ostrune {

std::optional<qint64> parseInteger(const QString& text) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

bool isUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    const bool known = scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                       scheme == QLatin1String("ftp");
    return known && !url.host().isEmpty();
}

std::optional<InputProblem> checkInteger(const QString& text) {
    if (text.isEmpty())
        return InputProblem::empty;
    if (!parseInteger(text))
        return InputProblem::notNumber;
    return std::nullopt;
}

std::optional<InputProblem> checkUrl(const QString& text) {
    if (text.isEmpty())
        return InputProblem::empty;
    if (!isUrl(text))
        return InputProblem::notUrl;
    return std::nullopt;
}

std::optional<InputProblem> checkPort(const QList<PortField>& fields, qsizetype index) {
    const PortField& field = fields.at(index);
    if (field.text.isEmpty())
        return InputProblem::empty;
    const std::optional<qint64> value = parseInteger(field.text);
    if (!value)
        return InputProblem::notNumber;
    if (field.optional && *value == 0)
        return std::nullopt;
    if (*value < kMinPort || *value > kMaxPort)
        return InputProblem::portRange;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i != index && parseInteger(fields.at(i).text) == value)
            return InputProblem::portConflict;
    }
    return std::nullopt;
}

}  // namespace ostrune
