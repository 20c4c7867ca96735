#include "models/subscription_info.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>

#include "models/record_json.h"

namespace ostrune {

namespace {

// A whole number, or else a number truncated to one, as the core reads the figures: servers
// write totals as 1.0738518196224E+14 and expiry times with a fraction.
std::optional<qint64> figureOf(const QString& piece) {
    const QString text = piece.trimmed();
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok, 10);
    if (ok)
        return whole;
    const double number = text.toDouble(&ok);
    // The bounds are -2^63 and 2^63, both exact in a double.
    const double truncated = std::trunc(number);
    if (!ok || !std::isfinite(number) || truncated < -9223372036854775808.0 ||
        truncated >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(truncated);
}

}  // namespace

Json SubscriptionInfo::toJson() const {
    return recordToJson(*this);
}

SubscriptionInfo SubscriptionInfo::fromJson(const Json& json) {
    return recordFromJson<SubscriptionInfo>(json);
}

SubscriptionInfo SubscriptionInfo::formHString(const std::optional<QString>& value) {
    SubscriptionInfo info;
    if (!value)
        return info;
    QHash<QString, std::optional<qint64>> figures;
    for (const QString& part : value->split(QLatin1Char(';'))) {
        const QStringList pieces = part.trimmed().split(QLatin1Char('='));
        if (pieces.size() != 2)
            continue;
        // The key keeps inner blanks: "upload =5" names no figure.
        figures.insert(pieces[0].toLower(), figureOf(pieces[1]));
    }
    const auto figure = [&](const char* key) {
        return figures.value(QLatin1String(key)).value_or(0);
    };
    info.upload = figure("upload");
    info.download = figure("download");
    info.total = figure("total");
    info.expire = figure("expire");
    return info;
}

namespace SubscriptionInfoExt {

qint64 remaining(const SubscriptionInfo& info) {
    // Wide enough that figures near the 64-bit limits cannot overflow.
    const __int128 left = static_cast<__int128>(info.total) - info.upload - info.download;
    return static_cast<qint64>(std::max<__int128>(0, std::min<__int128>(left, info.total)));
}

}  // namespace SubscriptionInfoExt

}  // namespace ostrune
