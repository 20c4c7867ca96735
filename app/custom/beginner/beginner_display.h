#pragma once

// Texts the beginner screens share: a delay in words, a country's flag, the URL tests fall
// back to.

#include <QString>
#include <optional>

namespace ostrune::beginner {

// "未测试", "测试中", "Timeout", or the band ("很快" to 150 ms, "可用" to 500, "较慢") and ms.
QString delayText(std::optional<qint64> delay);
// The two regional indicators of a two-letter code in any case; any other text unchanged.
QString countryCodeToEmoji(const QString& code);
// The test-URL setting as realTestUrlProvider gives it without a URL, else the built-in page.
QString defaultProbeUrl(const QString& realTestUrl);

}  // namespace ostrune::beginner
