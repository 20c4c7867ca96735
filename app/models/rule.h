#pragma once

#include <QList>
#include <QString>
#include <QStringList>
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
    // DOMAIN, and meaningless, while unknownAction is set.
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
    // A type the app does not list, exactly as the line wrote it; the line keeps it.
    std::optional<QString> unknownAction;
    // The parts after the target as the line wrote them, kept when one of them is more than the
    // "src" and "no-resolve" flags (or the type is unknown), so that the line is written back
    // as it was.
    QList<QString> params;

    bool operator==(const Rule&) const = default;
    OSTRUNE_RECORD(Rule);
    static constexpr auto fields() {
        return std::tuple{OSTRUNE_FIELD(id),
                          OSTRUNE_FIELD(ruleAction),
                          OSTRUNE_FIELD(content),
                          OSTRUNE_FIELD(ruleTarget),
                          OSTRUNE_FIELD(ruleProvider),
                          OSTRUNE_FIELD(subRule),
                          OSTRUNE_FIELD(noResolve),
                          OSTRUNE_FIELD(src),
                          OSTRUNE_FIELD(order),
                          OSTRUNE_FIELD(unknownAction).noJson(),
                          OSTRUNE_FIELD(params).noJson()};
    }

    // Writer only: rules are stored as rows and exchanged as rule lines.
    Json toJson() const;

    // The rule a rule line describes, read as the core reads it, with the given id or a new one.
    // The line is split at the commas outside parentheses. The logic types (AND, OR, NOT, SUB-RULE)
    // and the regular-expression types take the last part as the target (or sub-rule) and
    // everything before it as the content, commas and all. Every other type takes the second part
    // as the content (or rule set), the third as the target, and the parts after it as parameters:
    // "src" and "no-resolve" set the flags, and any other parameter is kept in params. An empty
    // line gives a DOMAIN rule to DIRECT. Throws std::invalid_argument for a line without a type
    // and a second part.
    static Rule parse(const QString& line, std::optional<qint64> id = std::nullopt);

    // The editor's blank rule: id -1, DOMAIN, target "DIRECT".
    static Rule init();
};

namespace RuleExt {
// The core's rule line: type, content (or rule set), target (or sub-rule), then the
// parameters. MATCH has no content part; an unknown type none when it was read without one.
// Absent parts are written empty. rawValue(Rule::parse(line)) == line for every line written
// the core's way (no blanks around the commas).
QString rawValue(const Rule& rule);
// The parts rawValue writes after the target: the kept parameters, of which a flag word only
// while its flag is on, then the flags not among them for the types that take them.
QStringList parameters(const Rule& rule);
// The rule type as the line spells it: the unknown type's text or the listed type's value.
QString actionText(const Rule& rule);
// The rule as older versions read a line of a type they did not list: a DOMAIN rule. Only for
// converting rules those versions stored, whose rows can hold listed types alone.
Rule listedForm(const Rule& rule);
// The rule itself when it has an order key, else a copy keyed before firstKey (or "a0" when
// there is none). Throws OrderKeyError for a malformed firstKey.
Rule autoOrder(const Rule& rule, const std::optional<QString>& firstKey);
}  // namespace RuleExt

}  // namespace ostrune
