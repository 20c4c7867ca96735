#include "models/rule.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <algorithm>
#include <stdexcept>

#include "common/indexing.h"
#include "common/snowflake.h"
#include "enum/enum_ext.h"
#include "models/record_json.h"

namespace ostrune {

namespace {

struct Span {
    qsizetype start;
    qsizetype end;  // one past the last character
};

// The parts between commas; with nested set, commas inside parentheses do not split. Returns
// nothing when nested parentheses do not balance.
std::optional<QList<Span>> splitParts(QStringView line, bool nested) {
    QList<Span> parts;
    qsizetype start = 0;
    int depth = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (nested && c == u'(') {
            ++depth;
        } else if (nested && c == u')') {
            if (--depth < 0)
                return std::nullopt;
        } else if (c == u',' && depth == 0) {
            parts.append({start, i});
            start = i + 1;
        }
    }
    if (depth != 0)
        return std::nullopt;
    parts.append({start, line.size()});
    return parts;
}

// The core splits at every comma; splitting outside parentheses gives the same parts for every
// line that has no comma inside parentheses, and keeps such a line whole as it always was. A
// regular expression may hold a lone parenthesis; such a line splits at every comma.
QList<Span> topLevelParts(QStringView line) {
    if (auto parts = splitParts(line, true))
        return *parts;
    return *splitParts(line, false);
}

const QHash<QString, RuleAction>& actionsByWireValue() {
    static const QHash<QString, RuleAction> actions = [] {
        QHash<QString, RuleAction> map;
        for (RuleAction action : enumValues<RuleAction>())
            map.insert(value(action), action);
        return map;
    }();
    return actions;
}

QStringView partText(QStringView line, Span span) {
    return line.mid(span.start, span.end - span.start).trimmed();
}

// Types whose payload may hold commas itself (conditions, regular expressions): the core reads
// the last part as the target and everything before it as the payload.
bool payloadRunsToTarget(RuleAction action) {
    switch (action) {
        case RuleAction::AND:
        case RuleAction::OR:
        case RuleAction::NOT:
        case RuleAction::SUB_RULE:
        case RuleAction::DOMAIN_REGEX:
        case RuleAction::PROCESS_PATH_REGEX:
        case RuleAction::PROCESS_NAME_REGEX:
            return true;
        default:
            return false;
    }
}

const QString kSrc = QStringLiteral("src");
const QString kNoResolve = QStringLiteral("no-resolve");

}  // namespace

Json Rule::toJson() const {
    return recordToJson(*this);
}

Rule Rule::parse(const QString& line, std::optional<qint64> id) {
    Rule rule = init();
    rule.id = Snowflake::buildId(id);
    if (line.isEmpty())
        return rule;

    const QStringView view(line);
    const QList<Span> parts = topLevelParts(view);
    // Empty parts at the end hold nothing, not even an empty target.
    qsizetype count = parts.size();
    while (count > 1 && partText(view, parts[count - 1]).isEmpty())
        --count;
    const QStringView type = partText(view, parts[0]);
    if (count < 2 || type.isEmpty())
        throw std::invalid_argument("Invalid rule: " + line.toStdString());

    // Types are matched exactly. One the app does not list keeps its text, so that the line
    // still means to the core what it meant.
    const auto listed = actionsByWireValue().constFind(type.toString());
    if (listed == actionsByWireValue().cend())
        rule.unknownAction = type.toString();
    else
        rule.ruleAction = *listed;
    const bool known = !rule.unknownAction;

    std::optional<QString> middle;
    QString last;
    qsizetype firstParam = count;
    if (known && payloadRunsToTarget(rule.ruleAction)) {
        last = partText(view, parts[count - 1]).toString();
        middle =
            count == 2 ? last : partText(view, {parts[1].start, parts[count - 2].end}).toString();
    } else if (count == 2 || (known && rule.ruleAction == RuleAction::MATCH)) {
        // MATCH,DIRECT (and any two-part line of a listed type) uses its second part for both.
        last = partText(view, parts[1]).toString();
        if (known)
            middle = last;
        firstParam = 2;
    } else {
        middle = partText(view, parts[1]).toString();
        last = partText(view, parts[2]).toString();
        firstParam = 3;
    }

    QList<QString> params;
    bool onlyFlags = true;
    for (qsizetype i = firstParam; i < count; ++i) {
        const QString param = partText(view, parts[i]).toString();
        if (param == kSrc)
            rule.src = true;
        else if (param == kNoResolve)
            rule.noResolve = true;
        else
            onlyFlags = false;
        params.append(param);
    }
    // Flags alone are the rule's own fields, written in one order; anything more is kept as
    // written. An unknown type may take its parameters in an order that matters.
    if (!known || !onlyFlags)
        rule.params = std::move(params);

    rule.ruleTarget.reset();
    if (rule.ruleAction == RuleAction::SUB_RULE)
        rule.subRule = last;
    else
        rule.ruleTarget = last;
    if (rule.ruleAction == RuleAction::RULE_SET)
        rule.ruleProvider = middle;
    else
        rule.content = middle;
    return rule;
}

Rule Rule::init() {
    Rule rule;
    rule.id = -1;
    rule.ruleAction = RuleAction::DOMAIN;
    rule.ruleTarget = QStringLiteral("DIRECT");
    return rule;
}

namespace RuleExt {

QString actionText(const Rule& rule) {
    return rule.unknownAction ? *rule.unknownAction : value(rule.ruleAction);
}

QStringList parameters(const Rule& rule) {
    QStringList out;
    for (const QString& param : rule.params) {
        if (param == kSrc ? rule.src : param == kNoResolve ? rule.noResolve : true)
            out.append(param);
    }
    if (!rule.unknownAction && RuleActionExt::hasParams(rule.ruleAction)) {
        if (rule.src && !rule.params.contains(kSrc))
            out.append(kSrc);
        if (rule.noResolve && !rule.params.contains(kNoResolve))
            out.append(kNoResolve);
    }
    return out;
}

QString rawValue(const Rule& rule) {
    QStringList parts{actionText(rule)};
    // The core ignores a payload of MATCH, so writing none keeps MATCH,DIRECT as it was read.
    const bool withMiddle =
        rule.unknownAction ? rule.content.has_value() : rule.ruleAction != RuleAction::MATCH;
    if (withMiddle) {
        const auto& middle =
            rule.ruleAction == RuleAction::RULE_SET ? rule.ruleProvider : rule.content;
        parts.append(middle.value_or(QString()));
    }
    const auto& last = rule.ruleAction == RuleAction::SUB_RULE ? rule.subRule : rule.ruleTarget;
    parts.append(last.value_or(QString()));
    parts += parameters(rule);
    return parts.join(QLatin1Char(','));
}

Rule listedForm(const Rule& rule) {
    if (!rule.unknownAction)
        return rule;
    Rule listed = rule;
    listed.unknownAction.reset();
    listed.ruleAction = RuleAction::DOMAIN;
    if (!listed.content)
        listed.content = listed.ruleTarget;
    const bool onlyFlags =
        std::all_of(listed.params.cbegin(), listed.params.cend(),
                    [](const QString& p) { return p == kSrc || p == kNoResolve; });
    if (onlyFlags)
        listed.params.clear();
    return listed;
}

Rule autoOrder(const Rule& rule, const std::optional<QString>& firstKey) {
    if (rule.order && !rule.order->isEmpty())
        return rule;
    Rule ordered = rule;
    ordered.order = indexing().generateKeyBetween(std::nullopt, firstKey);
    return ordered;
}

}  // namespace RuleExt

}  // namespace ostrune
