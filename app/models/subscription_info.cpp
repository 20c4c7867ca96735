#include "models/subscription_info.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

#include "models/record_json.h"

namespace ostrune {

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
        bool ok = false;
        const qint64 number = pieces[1].trimmed().toLongLong(&ok, 10);
        figures.insert(pieces[0].toLower(), ok ? std::optional<qint64>(number) : std::nullopt);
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
