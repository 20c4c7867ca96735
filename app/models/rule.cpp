#include "models/rule.h"

#include <QHash>
#include <QList>
#include <QStringList>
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

QList<Span> topLevelParts(QStringView line) {
    // A regular expression may hold a lone parenthesis; such a line splits at every comma, and
    // the content still takes everything up to the target.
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
    qsizetype count = parts.size();
    // Flags are only read from the end, so a content or target that merely is or holds a flag
    // word stays what it is; the type, a content and a target are never taken as flags.
    while (count > 1) {
        const QStringView last = partText(view, parts[count - 1]);
        if (count > 3 && last == u"src")
            rule.src = true;
        else if (count > 3 && last == u"no-resolve")
            rule.noResolve = true;
        else if (!last.isEmpty())
            break;
        --count;
    }
    const QStringView type = partText(view, parts[0]);
    if (count < 2 || type.isEmpty())
        throw std::invalid_argument("Invalid rule: " + line.toStdString());

    // Types are matched exactly; an unknown or lower-case type reads as DOMAIN.
    rule.ruleAction = actionsByWireValue().value(type.toString(), RuleAction::DOMAIN);

    const QString last = partText(view, parts[count - 1]).toString();
    // A two-part line (MATCH,DIRECT) uses its second part for both.
    const QString middle =
        count == 2 ? last : partText(view, {parts[1].start, parts[count - 2].end}).toString();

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

QString rawValue(const Rule& rule) {
    QStringList parts{value(rule.ruleAction)};
    // The core ignores a payload of MATCH, so writing none keeps MATCH,DIRECT as it was read.
    if (rule.ruleAction != RuleAction::MATCH) {
        const auto& middle =
            rule.ruleAction == RuleAction::RULE_SET ? rule.ruleProvider : rule.content;
        parts.append(middle.value_or(QString()));
    }
    const auto& last = rule.ruleAction == RuleAction::SUB_RULE ? rule.subRule : rule.ruleTarget;
    parts.append(last.value_or(QString()));
    if (RuleActionExt::hasParams(rule.ruleAction)) {
        if (rule.src)
            parts.append(QStringLiteral("src"));
        if (rule.noResolve)
            parts.append(QStringLiteral("no-resolve"));
    }
    return parts.join(QLatin1Char(','));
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
