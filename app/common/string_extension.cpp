/*
 * Splits, hashes, classifies and decodes texts, each function working independently from its
 * arguments alone. The two regular expressions are static, so they are built once and reused.
 * Input that does not fit gives a fallback value, such as the unchanged text, false or nothing,
 * instead of an error.
 */
#include "common/string_extension.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrl>

namespace ostrune {

QStringList StringExtension::splitByMultipleSeparators(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[, ;]+"));
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    // "a, b" gives "a" and "b", but "a," leaves one part and so comes back whole, comma included.
    if (parts.size() >= 2)
        return parts;
    return {text};
}

QString StringExtension::toMd5(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

bool StringExtension::isUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    // A relative reference also counts as a valid QUrl, so scheme and host must both be tested.
    return (scheme == u"http" || scheme == u"https" || scheme == u"ftp") && !url.host().isEmpty();
}

bool StringExtension::isSvg(const QString& text) {
    return text.endsWith(QStringLiteral(".svg"));
}

std::optional<QByteArray> StringExtension::getBase64(const QString& text) {
    // "." of the pattern stops at any line terminator.
    static const QRegularExpression data(QStringLiteral("base64,([^\\n\\r\\x{2028}\\x{2029}]*)"));
    const auto match = data.match(text);
    if (!match.hasMatch() || match.capturedLength(1) == 0)
        return std::nullopt;
    // toLatin1 turns characters outside Latin-1 into "?", which Base64 does not allow; the abort
    // option then rejects the whole text instead of skipping them.
    auto decoded = QByteArray::fromBase64Encoding(match.captured(1).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

QString StringNullExt::takeFirstValid(const std::optional<QString>& text,
                                      const QList<std::optional<QString>>& candidates) {
    if (text) {
        const QString trimmed = text->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    for (const auto& candidate : candidates) {
        if (!candidate)
            continue;
        const QString trimmed = candidate->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return QString();
}

}  // namespace ostrune
