#pragma once

#include <QString>
#include <optional>
#include <tuple>

#include "enum/enum.h"
#include "models/record.h"

namespace ostrune {

// The link of a rule to a profile (a row of "profile_rule_mapping"); it has no JSON form.
struct ProfileRuleLink {
    // Absent: the rule is linked to every profile (a global rule).
    std::optional<qint64> profileId;
    qint64 ruleId = 0;
    // Absent for a global link.
    std::optional<RuleScene> scene;
    // Fractional order key within the profile and scene.
    std::optional<QString> order;

    bool operator==(const ProfileRuleLink&) const = default;
    OSTRUNE_RECORD(ProfileRuleLink);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(profileId), OSTRUNE_FIELD(ruleId), OSTRUNE_FIELD(scene),
                          OSTRUNE_FIELD(order)};
    }
};

namespace ProfileRuleLinkExt {
// The row key: the present parts of profile id, rule id and scene name joined by "_"
// ("12_34_added", "34", "12_34").
QString key(const ProfileRuleLink& link);
}  // namespace ProfileRuleLinkExt

}  // namespace ostrune
