/*
 * Describes a stored profile in two shapes: a full row as it is read, and a companion whose
 * columns may each be left without a value for writing. Both point to the same table description
 * and list their members in the same sequence through fields(), which is how generic code gets at
 * them. ProfilesDao reads RawProfile and converts it to Profile, and it writes companions made
 * from Profile.
 */
#pragma once

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>
#include <tuple>

#include "database/converters.h"
#include "database/row_json.h"
#include "database/schema.h"
#include "database/sql_value.h"
#include "enum/enum.h"
#include "models/json_fwd.h"
#include "models/record.h"
#include "models/subscription_info.h"

namespace ostrune {

// A row of "profiles". The update interval is kept in whole milliseconds.
struct RawProfile {
    qint64 id = 0;
    QString label;
    // Optional members stand for columns that may be NULL; the others need a value in a complete
    // row.
    std::optional<QString> currentGroupName;
    QString url;
    std::optional<QDateTime> lastUpdateDate;
    OverwriteType overwriteType = OverwriteType::standard;
    std::optional<qint64> scriptId;
    // One hour is 3600000.
    qint64 autoUpdateDurationMillis = 0;
    std::optional<SubscriptionInfo> subscriptionInfo;
    bool autoUpdate = true;
    QMap<QString, QString> selectedMap;
    QSet<QString> unfoldSet;
    // Empty means the profile has no place yet; ProfilesDao::query lists such profiles after the
    // placed ones. This is a whole number, unlike the text keys of proxy groups.
    std::optional<qint64> order;

    // Compares every member, so two rows that differ only in order or in the update date are not
    // equal.
    bool operator==(const RawProfile&) const = default;
    OSTRUNE_RECORD(RawProfile);
    static constexpr const TableSpec& table = schema::profiles;
    // A new column needs an entry here and in the companion's list as well as a member in both
    // structs. The date and the overwrite type name a RowJson codec explicitly; the companion
    // lists the same two without one.
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(id),
                          OSTRUNE_FIELD(label),
                          OSTRUNE_FIELD(currentGroupName),
                          OSTRUNE_FIELD(url),
                          OSTRUNE_FIELD(lastUpdateDate).codec<RowJson<std::optional<QDateTime>>>(),
                          OSTRUNE_FIELD(overwriteType).codec<RowJson<OverwriteType>>(),
                          OSTRUNE_FIELD(scriptId),
                          OSTRUNE_FIELD(autoUpdateDurationMillis),
                          OSTRUNE_FIELD(subscriptionInfo),
                          OSTRUNE_FIELD(autoUpdate),
                          OSTRUNE_FIELD(selectedMap),
                          OSTRUNE_FIELD(unfoldSet),
                          OSTRUNE_FIELD(order)};
    }
    Json toJson() const;
    static RawProfile fromJson(const Json& json);
};

// Optional columns appear here as a Value of the plain type, without std::optional, because Value
// itself covers the case of nothing being set.
struct ProfilesCompanion {
    Value<qint64> id;
    Value<QString> label;
    Value<QString> currentGroupName;
    Value<QString> url;
    Value<QDateTime> lastUpdateDate;
    Value<OverwriteType> overwriteType;
    Value<qint64> scriptId;
    Value<qint64> autoUpdateDurationMillis;
    Value<SubscriptionInfo> subscriptionInfo;
    Value<bool> autoUpdate;
    Value<QMap<QString, QString>> selectedMap;
    Value<QSet<QString>> unfoldSet;
    Value<qint64> order;

    // Takes the columns that are not optional in RawProfile, except the id. The id, current group,
    // update date, script, subscription info and order remain unset, and a caller who needs them
    // assigns them on the result.
    static ProfilesCompanion insert(QString label, QString url, OverwriteType overwriteType,
                                    qint64 autoUpdateDurationMillis, bool autoUpdate,
                                    QMap<QString, QString> selectedMap, QSet<QString> unfoldSet) {
        ProfilesCompanion companion;
        companion.label = std::move(label);
        companion.url = std::move(url);
        companion.overwriteType = overwriteType;
        companion.autoUpdateDurationMillis = autoUpdateDurationMillis;
        companion.autoUpdate = autoUpdate;
        companion.selectedMap = std::move(selectedMap);
        companion.unfoldSet = std::move(unfoldSet);
        return companion;
    }

    bool operator==(const ProfilesCompanion&) const = default;
    OSTRUNE_RECORD(ProfilesCompanion);
    static constexpr const TableSpec& table = schema::profiles;
    // Marks the type at compile time as a companion; RawProfile has no such member.
    static constexpr bool isCompanion = true;
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(id),
                          OSTRUNE_FIELD(label),
                          OSTRUNE_FIELD(currentGroupName),
                          OSTRUNE_FIELD(url),
                          OSTRUNE_FIELD(lastUpdateDate),
                          OSTRUNE_FIELD(overwriteType),
                          OSTRUNE_FIELD(scriptId),
                          OSTRUNE_FIELD(autoUpdateDurationMillis),
                          OSTRUNE_FIELD(subscriptionInfo),
                          OSTRUNE_FIELD(autoUpdate),
                          OSTRUNE_FIELD(selectedMap),
                          OSTRUNE_FIELD(unfoldSet),
                          OSTRUNE_FIELD(order)};
    }
};

}  // namespace ostrune
