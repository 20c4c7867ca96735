/*
 * Describes a stored proxy group as a full row for reading and as a companion for writing.
 * ProxyGroupsDao reads the row struct and converts it to ProxyGroup; in the other direction it
 * turns a group, a profile id and an order key into a companion. Both structs share one table
 * description and list the same members in the same sequence, so a change to the columns has to be
 * made in each of them.
 */
#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <tuple>

#include "database/converters.h"
#include "database/row_json.h"
#include "database/schema.h"
#include "database/sql_value.h"
#include "models/json_fwd.h"
#include "models/record.h"

namespace ostrune {

// A row of "proxy_groups": a custom proxy group of a profile. The type is the group type's wire
// text as stored; proxies and use are JSON arrays of names.
struct RawProxyGroup {
    qint64 id = 0;
    // ProxyGroupsDao selects, counts and replaces by this column. An equality test does not match
    // NULL, so a group without a profile appears in no profile's list.
    std::optional<qint64> profileId;
    QString name;
    // Kept as plain text, so reading a row involves no conversion to an enum at this level.
    QString type;
    // NULL and an empty list are different: an empty optional means no list is stored, while an
    // empty list is stored as a JSON array without entries. ProxyGroupsDao::renameProxies passes
    // over the NULL ones and rewrites only this column, not use.
    std::optional<QList<QString>> proxies;
    std::optional<QList<QString>> use;
    std::optional<QString> url;
    std::optional<qint64> interval;
    std::optional<qint64> timeout;
    std::optional<qint64> maxFailedTimes;
    // The optional flags have three states: not set, false and true. Test for a value before
    // reading one, since treating an empty optional as false would lose the difference between a
    // setting left out and one switched off.
    std::optional<bool> lazy;
    std::optional<bool> disableUDP;
    std::optional<QString> filter;
    std::optional<QString> excludeFilter;
    std::optional<QString> excludeType;
    std::optional<QString> expectedStatus;
    std::optional<bool> includeAll;
    std::optional<bool> includeAllProxies;
    std::optional<bool> includeAllProviders;
    std::optional<bool> hidden;
    std::optional<QString> icon;
    // A text key that sorts the group within its profile. Groups without one come last in
    // ProxyGroupsDao::query.
    std::optional<QString> order;
    // The group's unmodelled keys as a JSON object text.
    std::optional<QString> extra;

    // Compares all members, including id, order and extra, so groups with the same settings but
    // different keys are unequal.
    bool operator==(const RawProxyGroup&) const = default;
    OSTRUNE_RECORD(RawProxyGroup);
    static constexpr const TableSpec& table = schema::proxyGroups;
    // Each member of the struct has its entry here, in the order of declaration. No entry names a
    // codec of its own, in contrast to RawProfile.
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(id),
                          OSTRUNE_FIELD(profileId),
                          OSTRUNE_FIELD(name),
                          OSTRUNE_FIELD(type),
                          OSTRUNE_FIELD(proxies),
                          OSTRUNE_FIELD(use),
                          OSTRUNE_FIELD(url),
                          OSTRUNE_FIELD(interval),
                          OSTRUNE_FIELD(timeout),
                          OSTRUNE_FIELD(maxFailedTimes),
                          OSTRUNE_FIELD(lazy),
                          OSTRUNE_FIELD(disableUDP),
                          OSTRUNE_FIELD(filter),
                          OSTRUNE_FIELD(excludeFilter),
                          OSTRUNE_FIELD(excludeType),
                          OSTRUNE_FIELD(expectedStatus),
                          OSTRUNE_FIELD(includeAll),
                          OSTRUNE_FIELD(includeAllProxies),
                          OSTRUNE_FIELD(includeAllProviders),
                          OSTRUNE_FIELD(hidden),
                          OSTRUNE_FIELD(icon),
                          OSTRUNE_FIELD(order),
                          OSTRUNE_FIELD(extra)};
    }
    Json toJson() const;
    static RawProxyGroup fromJson(const Json& json);
};

// Each column is wrapped in Value, so a companion can carry some columns and leave others unset.
// Columns that may be NULL use the plain type inside Value, without std::optional.
struct ProxyGroupsCompanion {
    Value<qint64> id;
    Value<qint64> profileId;
    Value<QString> name;
    Value<QString> type;
    Value<QList<QString>> proxies;
    Value<QList<QString>> use;
    Value<QString> url;
    Value<qint64> interval;
    Value<qint64> timeout;
    Value<qint64> maxFailedTimes;
    Value<bool> lazy;
    Value<bool> disableUDP;
    Value<QString> filter;
    Value<QString> excludeFilter;
    Value<QString> excludeType;
    Value<QString> expectedStatus;
    Value<bool> includeAll;
    Value<bool> includeAllProxies;
    Value<bool> includeAllProviders;
    Value<bool> hidden;
    Value<QString> icon;
    // ProxyGroupsDao::setAllWithBatch fills this with a fresh key for each group, and order() with
    // the key it is given.
    Value<QString> order;
    Value<QString> extra;

    // Name and type are the only columns required here; they and the id are the ones not optional
    // in the row. The id and everything else stay unset, so a caller that wants the group to
    // belong to a profile or to have a place must assign profileId and order afterwards.
    static ProxyGroupsCompanion insert(QString name, QString type) {
        ProxyGroupsCompanion companion;
        companion.name = std::move(name);
        companion.type = std::move(type);
        return companion;
    }

    bool operator==(const ProxyGroupsCompanion&) const = default;
    OSTRUNE_RECORD(ProxyGroupsCompanion);
    static constexpr const TableSpec& table = schema::proxyGroups;
    // RawProxyGroup lacks this constant, which lets templates tell the two shapes apart at compile
    // time.
    static constexpr bool isCompanion = true;
    // Follows the sequence of RawProxyGroup::fields() entry by entry.
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(id),
                          OSTRUNE_FIELD(profileId),
                          OSTRUNE_FIELD(name),
                          OSTRUNE_FIELD(type),
                          OSTRUNE_FIELD(proxies),
                          OSTRUNE_FIELD(use),
                          OSTRUNE_FIELD(url),
                          OSTRUNE_FIELD(interval),
                          OSTRUNE_FIELD(timeout),
                          OSTRUNE_FIELD(maxFailedTimes),
                          OSTRUNE_FIELD(lazy),
                          OSTRUNE_FIELD(disableUDP),
                          OSTRUNE_FIELD(filter),
                          OSTRUNE_FIELD(excludeFilter),
                          OSTRUNE_FIELD(excludeType),
                          OSTRUNE_FIELD(expectedStatus),
                          OSTRUNE_FIELD(includeAll),
                          OSTRUNE_FIELD(includeAllProxies),
                          OSTRUNE_FIELD(includeAllProviders),
                          OSTRUNE_FIELD(hidden),
                          OSTRUNE_FIELD(icon),
                          OSTRUNE_FIELD(order),
                          OSTRUNE_FIELD(extra)};
    }
};

}  // namespace ostrune
