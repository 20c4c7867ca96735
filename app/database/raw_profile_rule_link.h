/*
 * Describes the link that places a rule in a list, once as a full row and once as a companion for
 * writing. Both name the same table and expose their members through fields(). The companion
 * additionally offers the rowid, which the row struct does not read.
 */
#pragma once

#include <QString>
#include <optional>
#include <tuple>

#include "database/row_json.h"
#include "database/schema.h"
#include "database/sql_value.h"
#include "enum/enum.h"
#include "models/json_fwd.h"
#include "models/record.h"

namespace ostrune {

// A row of "profile_rule_mapping": a rule's place in one list. The id is the link key.
struct RawProfileRuleLink {
    QString id;
    // Empty for a link that belongs to no profile. ProfilesDao::deleteProfile finds links by this
    // column, so it leaves such links in place.
    std::optional<qint64> profileId;
    qint64 ruleId = 0;
    std::optional<RuleScene> scene;
    // A text key, not a number, so links compare as strings.
    std::optional<QString> order;

    bool operator==(const RawProfileRuleLink&) const = default;
    OSTRUNE_RECORD(RawProfileRuleLink);
    static constexpr const TableSpec& table = schema::profileRuleLinks;
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(id), OSTRUNE_FIELD(profileId), OSTRUNE_FIELD(ruleId),
                          OSTRUNE_FIELD(scene).codec<RowJson<std::optional<RuleScene>>>(),
                          OSTRUNE_FIELD(order)};
    }
    Json toJson() const;
    static RawProfileRuleLink fromJson(const Json& json);
};

struct ProfileRuleLinksCompanion {
    Value<QString> id;
    Value<qint64> profileId;
    Value<qint64> ruleId;
    Value<RuleScene> scene;
    Value<QString> order;
    // The link's own id is text, so SQLite's integer rowid is a separate value and gets a member
    // of its own.
    Value<qint64> rowid;

    // Only the two columns that are not optional in the row are required. Profile, scene, order
    // and rowid stay unset until the caller assigns them.
    static ProfileRuleLinksCompanion insert(QString id, qint64 ruleId) {
        ProfileRuleLinksCompanion companion;
        companion.id = std::move(id);
        companion.ruleId = ruleId;
        return companion;
    }

    bool operator==(const ProfileRuleLinksCompanion&) const = default;
    OSTRUNE_RECORD(ProfileRuleLinksCompanion);
    static constexpr const TableSpec& table = schema::profileRuleLinks;
    static constexpr bool isCompanion = true;
    // Lists the row's members in the same sequence and adds rowid at the end.
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(id),    OSTRUNE_FIELD(profileId), OSTRUNE_FIELD(ruleId),
                          OSTRUNE_FIELD(scene), OSTRUNE_FIELD(order),     OSTRUNE_FIELD(rowid)};
    }
};

}  // namespace ostrune
