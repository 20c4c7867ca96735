/*
 * Turns plain values into the short texts and URLs the beginner screens show, keeping no state
 * between calls.
 */
#include "custom/beginner/beginner_display.h"

#include "models/service_addresses.h"

namespace ostrune::beginner {

// The tests run from special values to bands, and their order matters: 0 means a running test and
// would otherwise fall into the fastest band. The limits are inclusive, so 150 gives "很快 · 150 ms"
// and 151 gives "可用 · 151 ms".
QString delayText(std::optional<qint64> delay) {
    if (!delay)
        return QStringLiteral("未测试");
    if (*delay == 0)
        return QStringLiteral("测试中");
    if (*delay < 0)
        return QStringLiteral("Timeout");
    const QString ms = QString::number(*delay) + QStringLiteral(" ms");
    if (*delay <= 150)
        return QStringLiteral("很快 · ") + ms;
    if (*delay <= 500)
        return QStringLiteral("可用 · ") + ms;
    return QStringLiteral("较慢 · ") + ms;
}

QString countryCodeToEmoji(const QString& code) {
    const QString upper = code.toUpper();
    if (upper.size() != 2)
        return code;
    QString out;
    // Each letter moves by its distance from 'A': "us" becomes U+1F1FA and U+1F1F8.
    for (const QChar c : upper) {
        // Any unit maps by the same rule; the result stays within the code-point range.
        const char32_t point = char32_t(0x1F1E6) + (char32_t(c.unicode()) - char32_t(u'A'));
        if (point > 0x10FFFF)
            return code;
        const char32_t one[] = {point};
        out += QString::fromUcs4(one, 1);
    }
    return out;
}

QString defaultProbeUrl(const QString& realTestUrl) {
    const QString url = realTestUrl.trimmed();
    return url.isEmpty() ? QString::fromLatin1(ServiceAddresses::kFallbackTestUrl) : url;
}

}  // namespace ostrune::beginner
