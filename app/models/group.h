#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <tuple>

#include "enum/enum.h"
#include "models/json_fwd.h"
#include "models/proxy.h"
#include "models/record.h"

namespace ostrune {

// Field codec of a group's type: the core's spellings in any letter case ("Selector", "urltest",
// "load-balance"); anything else fails the read. Written as the wire name.
struct GroupTypeFromCore {
    static GroupType read(const Json& json);
};

// A proxy group as the core reports it.
struct Group {
    GroupType type = GroupType::Selector;
    // The members, in the core's order.
    QList<Proxy> all;
    // The member the core has selected.
    std::optional<QString> now;
    std::optional<bool> hidden;
    // The group's own latency-test URL.
    std::optional<QString> testUrl;
    QString icon;
    QString name;

    bool operator==(const Group&) const = default;
    OSTRUNE_RECORD(Group);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(type).required().codec<GroupTypeFromCore>(),
                          OSTRUNE_FIELD(all),
                          OSTRUNE_FIELD(now),
                          OSTRUNE_FIELD(hidden),
                          OSTRUNE_FIELD(testUrl),
                          OSTRUNE_FIELD(icon),
                          OSTRUNE_FIELD(name).required()};
    }
    Json toJson() const;
    static Group fromJson(const Json& json);
};

namespace GroupExt {
// The member the group shows as selected, given the one the user chose (possibly ""): for
// url-test and fallback the core's choice wins when it has one; for the others the user's.
QString getCurrentSelectedName(const Group& group, const QString& proxyName);
}  // namespace GroupExt

namespace GroupsExt {
// The first group with exactly that name.
std::optional<Group> getGroup(const QList<Group>& groups, const QString& groupName);
}  // namespace GroupsExt

}  // namespace ostrune
