/*
 * Translates domain records to companions for writing and raw rows back to domain records. The
 * generic copy moves the fields that share a name; each StoredRecord specialization names its row
 * and companion types, lists the fields that the copy must leave alone, and supplies write and
 * read hooks for them. The free functions then apply what a record cannot know itself, such as an
 * order key or a profile id passed by the caller. Rules need the most care, because parameters
 * without a column are folded into text columns on writing and recovered by the parser on reading.
 */
#include "database/row_mapping.h"

#include <array>
#include <chrono>
#include <stdexcept>
#include <string_view>

#include "database/converters.h"
#include "database/database_error.h"
#include "database/sql_value.h"
#include "database/stored_record.h"
#include "enum/enum_ext.h"

namespace ostrune {

template <>
struct StoredRecord<Profile> : StoredByName {
    using Row = RawProfile;
    using Companion = ProfilesCompanion;
    // The update interval is kept in whole milliseconds, truncated toward zero.
    static constexpr std::array<std::string_view, 2> byHand{"autoUpdateDuration",
                                                            "autoUpdateDurationMillis"};
    // The two sides differ in name and unit, so the generic copy cannot handle them. An interval
    // of 1,999 microseconds is stored as 1 and reads back as 1 millisecond.
    static void write(const Profile& profile, ProfilesCompanion& companion) {
        companion.autoUpdateDurationMillis =
            static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::microseconds(profile.autoUpdateDuration))
                                    .count());
    }
    static void read(const RawProfile& row, Profile& profile) {
        profile.autoUpdateDuration = std::chrono::milliseconds(row.autoUpdateDurationMillis);
    }
};

template <>
struct StoredRecord<Script> : StoredByName {
    using Row = RawScript;
    using Companion = ScriptsCompanion;
};

template <>
struct StoredRecord<Rule> : StoredByName {
    using Row = RawRule;
    using Companion = RulesCompanion;
    // A rule's place belongs to its link.
    static constexpr std::array<std::string_view, 1> notStored{"order"};
    // The row has no column for either: a type the app does not list cannot be stored, and
    // parameters beyond the flags go into the content the way rows always held them, so the
    // stored rule gives the same line.
    static constexpr std::array<std::string_view, 2> byHand{"unknownAction", "params"};
    // Works on a companion that already holds the columns copied by name, and overwrites those
    // that must carry folded parameters. Without params the plain copy is right as it is, flags
    // included.
    static void write(const Rule& rule, RulesCompanion& companion) {
        if (rule.unknownAction) {
            throw InvalidDataError(
                QStringLiteral("The rule type \"%1\" cannot be stored").arg(*rule.unknownAction));
        }
        if (rule.params.isEmpty())
            return;
        const QStringList tail = RuleExt::parameters(rule);
        // The folding below takes tail.last() and the first size - 1 entries, both of which need
        // at least one entry.
        if (tail.isEmpty())
            return;
        // The flags are in the tail already.
        companion.src = false;
        companion.noResolve = false;
        const bool ruleSet = rule.ruleAction == RuleAction::RULE_SET;
        const bool subRule = rule.ruleAction == RuleAction::SUB_RULE;
        // A sub-rule keeps the last part of its line in subRule, other types in ruleTarget. The
        // same choice decides below which column receives the folded end.
        const QString last = (subRule ? rule.subRule : rule.ruleTarget).value_or(QString());
        QString foldedLast;
        if (rule.ruleAction == RuleAction::MATCH) {
            // MATCH writes no content: everything goes after the target.
            foldedLast = (QStringList{last} + tail).join(QLatin1Char(','));
        } else {
            // A missing part becomes an empty string, so its comma stays and the later parts keep
            // their positions.
            const QString middle = (ruleSet ? rule.ruleProvider : rule.content).value_or(QString());
            const QString foldedMiddle =
                (QStringList{middle, last} + tail.first(tail.size() - 1)).join(QLatin1Char(','));
            if (ruleSet)
                companion.ruleProvider = foldedMiddle;
            else
                companion.content = foldedMiddle;
            foldedLast = tail.last();
        }
        if (subRule)
            companion.subRule = foldedLast;
        else
            companion.ruleTarget = foldedLast;
    }
    // A row that holds folded parameters gives its line back through the parser, so the fields
    // read as the line reads and not with the parameters inside the content and target.
    static void read(const RawRule&, Rule& rule) {
        // Folding leaves at least one comma, in the target for MATCH and in the content or
        // provider otherwise. A row without commas therefore needs no parsing, which keeps the
        // common case cheap.
        const auto hasComma = [](const std::optional<QString>& part) {
            return part && part->contains(QLatin1Char(','));
        };
        if (!hasComma(rule.content) && !hasComma(rule.ruleTarget) && !hasComma(rule.ruleProvider) &&
            !hasComma(rule.subRule)) {
            return;
        }
        const QString line = RuleExt::rawValue(rule);
        Rule parsed;
        try {
            parsed = Rule::parse(line, rule.id);
        } catch (const std::invalid_argument&) {
            // Text that does not parse is not an error here: the rule keeps the columns as they
            // were read.
            return;
        }
        // A comma alone does not prove folding, so the parse is accepted just when the action is
        // the same and the result renders to the identical line. Otherwise the stored columns
        // stand, and reading does not alter the line a rule produces.
        if (parsed.unknownAction || parsed.ruleAction != rule.ruleAction ||
            RuleExt::rawValue(parsed) != line) {
            return;
        }
        // These parts belong to one parse and must be replaced together; keeping a folded column
        // beside the parsed params would repeat parameters. The id stays, and the order is set
        // later by toRule.
        rule.content = parsed.content;
        rule.ruleTarget = parsed.ruleTarget;
        rule.ruleProvider = parsed.ruleProvider;
        rule.subRule = parsed.subRule;
        rule.noResolve = parsed.noResolve;
        rule.src = parsed.src;
        rule.params = parsed.params;
    }
};

template <>
struct StoredRecord<ProfileRuleLink> : StoredByName {
    using Row = RawProfileRuleLink;
    using Companion = ProfileRuleLinksCompanion;
    // The key is made from the link's parts; reading derives it again.
    static constexpr std::array<std::string_view, 1> byHand{"id"};
    // delDisabledLink computes its key with the same function, so both must keep using it for the
    // row to be found.
    static void write(const ProfileRuleLink& link, ProfileRuleLinksCompanion& companion) {
        companion.id = ProfileRuleLinkExt::key(link);
    }
    static void read(const RawProfileRuleLink&, ProfileRuleLink&) {}
};

template <>
struct StoredRecord<ProxyGroup> : StoredByName {
    using Row = RawProxyGroup;
    using Companion = ProxyGroupsCompanion;
    // Stored as the core's wire text; older spellings read leniently. The unmodelled keys are
    // one JSON object text; rows written before the column read as none.
    static constexpr std::array<std::string_view, 2> byHand{"type", "extra"};
    static void write(const ProxyGroup& group, ProxyGroupsCompanion& companion) {
        companion.type = value(group.type);
        // The empty optional is an explicit NULL, not an unset slot, so writing a group without
        // extra keys clears text stored earlier.
        if (group.extra.isNull())
            companion.extra = std::optional<QString>();
        else
            companion.extra = JsonObjectConverter::toSql(group.extra);
    }
    static void read(const RawProxyGroup& row, ProxyGroup& group) {
        group.type = parseGroupType(row.type);
        // NULL and empty text both leave extra at the record's default, and the converter is not
        // called for them.
        if (row.extra && !row.extra->isEmpty())
            group.extra = JsonObjectConverter::fromSql(*row.extra);
    }
};

ProfilesCompanion ProfilesCompanionExt::toCompanion(const Profile& profile,
                                                    std::optional<qint64> order) {
    ProfilesCompanion companion = companionOf(profile);
    if (order)
        companion.order = *order;
    return companion;
}

// Runs the date through the column's own adapter in both directions, so the result follows the
// stored precision without a second rounding rule here.
Profile ProfilesCompanionExt::asStored(Profile profile) {
    if (profile.lastUpdateDate) {
        const SqlValue stored = SqlAdapter<QDateTime>::toSql(*profile.lastUpdateDate);
        // A date that the adapter does not turn into an integer has no stored value to come back,
        // so the field is emptied.
        if (std::holds_alternative<qint64>(stored))
            profile.lastUpdateDate = SqlAdapter<QDateTime>::fromSql(stored);
        else
            profile.lastUpdateDate.reset();
    }
    // Must stay the same conversion as in StoredRecord<Profile>::write, or an unchanged profile
    // would compare as different.
    profile.autoUpdateDuration = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::microseconds(profile.autoUpdateDuration));
    return profile;
}

Profile RawProfileExt::toProfile(const RawProfile& row) {
    return recordFromRow<Profile>(row);
}

ScriptsCompanion ScriptsCompanionExt::toCompanion(const Script& script) {
    return companionOf(script);
}

Script RawScriptExt::toScript(const RawScript& row) {
    return recordFromRow<Script>(row);
}

RulesCompanion RulesCompanionExt::toCompanion(const Rule& rule) {
    return companionOf(rule);
}

Rule RawRuleExt::toRule(const RawRule& row, std::optional<QString> order) {
    Rule rule = recordFromRow<Rule>(row);
    // Assigned even when empty, since the row has no column to supply an order.
    rule.order = std::move(order);
    return rule;
}

ProfileRuleLinksCompanion ProfileRuleLinksCompanionExt::toCompanion(const ProfileRuleLink& link,
                                                                    std::optional<QString> order) {
    ProfileRuleLinksCompanion companion = companionOf(link);
    if (order)
        companion.order = *order;
    return companion;
}

ProfileRuleLink RawProfileRuleLinkExt::toLink(const RawProfileRuleLink& row) {
    return recordFromRow<ProfileRuleLink>(row);
}

ProxyGroupsCompanion ProxyGroupsCompanionExt::toCompanion(const ProxyGroup& group,
                                                          std::optional<qint64> profileId,
                                                          std::optional<QString> order) {
    ProxyGroupsCompanion companion = companionOf(group);
    // The group's own profile wins: one with profile 7 stays at 7 when 9 is passed, and one
    // without takes 9. If both are missing the column is NULL.
    if (!group.profileId)
        companion.profileId = profileId;
    if (order)
        companion.order = *order;
    return companion;
}

ProxyGroup RawProxyGroupExt::toProxyGroup(const RawProxyGroup& row) {
    return recordFromRow<ProxyGroup>(row);
}

// Passes the text through the parser and the same conversion as any other rule, so extra
// parameters are folded alike. A std::invalid_argument is rethrown with the rule's id, which tells
// the caller which row failed.
RulesCompanion parseStoredRule(const QString& text, qint64 id) {
    try {
        return RulesCompanionExt::toCompanion(RuleExt::listedForm(Rule::parse(text, id)));
    } catch (const std::invalid_argument& error) {
        throw DatabaseError(QStringLiteral("Rule %1 cannot be converted: %2")
                                .arg(id)
                                .arg(QString::fromUtf8(error.what())));
    }
}

}  // namespace ostrune
