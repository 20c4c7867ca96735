#pragma once

#include <QString>
#include <optional>
#include <tuple>

#include "enum/enum.h"
#include "models/record.h"

namespace ostrune {

// One routing rule of the core. Stored as a typed row and sent to the core as its rule line
// (RuleExt::rawValue); read back from rule lines with Rule::parse.
struct Rule {
    // -1 marks a rule that was never saved; saved rules carry a Snowflake id.
    qint64 id = -1;
    RuleAction ruleAction = RuleAction::DOMAIN;
    // The matched value; for the logic types and SUB-RULE the whole bracketed condition.
    std::optional<QString> content;
    std::optional<QString> ruleTarget;
    // RULE-SET only.
    std::optional<QString> ruleProvider;
    // SUB-RULE only.
    std::optional<QString> subRule;
    bool noResolve = false;
    bool src = false;
    // Comes from the rule's link to a profile, not from the rule row.
    std::optional<QString> order;

    bool operator==(const Rule&) const = default;
    OSTRUNE_RECORD(Rule);
    static constexpr auto fields() {
        return std::tuple{
            OSTRUNE_FIELD(id),         OSTRUNE_FIELD(ruleAction),   OSTRUNE_FIELD(content),
            OSTRUNE_FIELD(ruleTarget), OSTRUNE_FIELD(ruleProvider), OSTRUNE_FIELD(subRule),
            OSTRUNE_FIELD(noResolve),  OSTRUNE_FIELD(src),          OSTRUNE_FIELD(order)};
    }

    // Writer only: rules are stored as rows and exchanged as rule lines.
    Json toJson() const;

    // The rule a rule line describes, with the given id or a new one. The line is split at the
    // commas outside parentheses; trailing "src" and "no-resolve" parts are the flags, the last
    // remaining part is the target (or sub-rule) and everything between the type and the target
    // is the content (or rule set), so logic rules, SUB-RULE conditions and regular expressions
    // keep their commas. An empty line gives a DOMAIN rule to DIRECT. Throws
    // std::invalid_argument for a line without a type and a second part.
    static Rule parse(const QString& line, std::optional<qint64> id = std::nullopt);

    // The editor's blank rule: id -1, DOMAIN, target "DIRECT".
    static Rule init();
};

namespace RuleExt {
// The core's rule line: type, content (or rule set), target (or sub-rule), then "src" and
// "no-resolve" for the types that take them. MATCH has no content part. Absent parts are
// written empty. rawValue(Rule::parse(line)) == line for every well-formed line.
QString rawValue(const Rule& rule);
// The rule itself when it has an order key, else a copy keyed before firstKey (or "a0" when
// there is none). Throws OrderKeyError for a malformed firstKey.
Rule autoOrder(const Rule& rule, const std::optional<QString>& firstKey);
}  // namespace RuleExt

}  // namespace ostrune
