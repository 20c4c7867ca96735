/*
 * Holds one rule row in two shapes: a complete record for reading and a slot-per-column companion
 * for writing. Both publish their members through a field table bound to the same table spec. The
 * reader pairs fields with columns by position, so a new column has to take the same place in the
 * schema and in both field tables.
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

// A row of "rules": a rule without its place, which its links give.
struct RawRule {
    qint64 id = 0;
    RuleAction ruleAction = RuleAction::DOMAIN;
    std::optional<QString> content;
    std::optional<QString> ruleTarget;
    std::optional<QString> ruleProvider;
    std::optional<QString> subRule;
    bool noResolve = false;
    bool src = false;

    bool operator==(const RawRule&) const = default;
    OSTRUNE_RECORD(RawRule);
    static constexpr const TableSpec& table = schema::rules;
    // The codec on ruleAction shapes the JSON form, where the action is its declared name. Reading
    // from SQL goes through SqlAdapter instead and does not see the codec.
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(id),           OSTRUNE_FIELD(ruleAction).codec<RowJson<RuleAction>>(),
            OSTRUNE_FIELD(content),      OSTRUNE_FIELD(ruleTarget),
            OSTRUNE_FIELD(ruleProvider), OSTRUNE_FIELD(subRule),
            OSTRUNE_FIELD(noResolve),    OSTRUNE_FIELD(src)};
    }
    Json toJson() const;
    static RawRule fromJson(const Json& json);
};

// A slot left unset stays out of the statement, which is how renameCustomRuleTarget changes the
// target without touching the other columns.
struct RulesCompanion {
    Value<qint64> id;
    Value<RuleAction> ruleAction;
    Value<QString> content;
    Value<QString> ruleTarget;
    Value<QString> ruleProvider;
    Value<QString> subRule;
    Value<bool> noResolve;
    Value<bool> src;

    static RulesCompanion insert(RuleAction ruleAction) {
        RulesCompanion companion;
        companion.ruleAction = ruleAction;
        return companion;
    }

    bool operator==(const RulesCompanion&) const = default;
    OSTRUNE_RECORD(RulesCompanion);
    static constexpr const TableSpec& table = schema::rules;
    static constexpr bool isCompanion = true;
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(id),           OSTRUNE_FIELD(ruleAction),
                          OSTRUNE_FIELD(content),      OSTRUNE_FIELD(ruleTarget),
                          OSTRUNE_FIELD(ruleProvider), OSTRUNE_FIELD(subRule),
                          OSTRUNE_FIELD(noResolve),    OSTRUNE_FIELD(src)};
    }
};

}  // namespace ostrune
