/*
 * Judges text typed into settings fields; the check functions return a problem, or an empty
 * optional when the text is acceptable. Number and port checks share parseInteger, so they agree
 * on what counts as a number, while the rule checks trim first and then look for characters that
 * would break a rule line. Each check tests for emptiness first and stops at its first problem, so
 * the order of the tests decides what the user is told.
 */
#include "models/input_checks.h"

#include <QUrl>

namespace ostrune {

std::optional<qint64> parseInteger(const QString& text) {
    bool ok = false;
    // Base 10 is fixed, so "010" reads as 10 and "0x10" fails. A number too large for 64 bits also
    // leaves ok false.
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

bool isUrl(const QString& text) {
    // Strict mode rejects malformed text instead of repairing it.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme();
    // QUrl lower-cases the scheme, so an address typed with "HTTP" still matches.
    const bool known = scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                       scheme == QLatin1String("ftp");
    return known && !url.host().isEmpty();
}

std::optional<InputProblem> checkInteger(const QString& text) {
    // Only zero-length text counts as empty here; a text of blanks fails to parse and is reported
    // as notNumber.
    if (text.isEmpty())
        return InputProblem::empty;
    if (!parseInteger(text))
        return InputProblem::notNumber;
    return std::nullopt;
}

std::optional<InputProblem> checkUrl(const QString& text) {
    if (text.isEmpty())
        return InputProblem::empty;
    if (!isUrl(text))
        return InputProblem::notUrl;
    return std::nullopt;
}

std::optional<InputProblem> checkPort(const QList<PortField>& fields, qsizetype index) {
    const PortField& field = fields.at(index);
    if (field.text.isEmpty())
        return InputProblem::empty;
    const std::optional<qint64> value = parseInteger(field.text);
    if (!value)
        return InputProblem::notNumber;
    // Zero must be accepted before the range test, which would refuse it. Returning here also
    // skips the conflict scan, so several optional ports may be 0 together.
    if (field.optional && *value == 0)
        return std::nullopt;
    if (*value < kMinPort || *value > kMaxPort)
        return InputProblem::portRange;
    // The scan covers the fields before and after index, so both fields of a clashing pair report
    // the conflict when each is checked.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i != index && parseInteger(fields.at(i).text) == value)
            return InputProblem::portConflict;
    }
    return std::nullopt;
}

namespace {

bool hasLineBreak(const QString& text) {
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    }
    return false;
}

bool parenthesesBalance(const QString& text) {
    int depth = 0;
    for (const QChar c : text) {
        // A negative depth means a parenthesis closes before it opens: ")(" fails at its first
        // character, although its final count would be 0.
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            return false;
    }
    return depth == 0;
}

}  // namespace

std::optional<RuleInputProblem> checkRuleContent(RuleAction action, const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return RuleInputProblem::empty;
    // Trimming has already dropped line breaks at the ends, so only one inside the text is
    // refused.
    if (hasLineBreak(trimmed))
        return RuleInputProblem::invalid;
    switch (action) {
        case RuleAction::AND:
        case RuleAction::OR:
        case RuleAction::NOT:
        case RuleAction::SUB_RULE:
            // Commas are allowed here because conditions nest: "((DOMAIN,a.com),(NETWORK,udp))"
            // goes through depths 1, 2, 1, 2, 1, 0 and passes.
            if (!parenthesesBalance(trimmed))
                return RuleInputProblem::invalid;
            return std::nullopt;
        // The pattern is not compiled here, so a quantifier such as "a{2,3}" passes, and so does a
        // malformed expression.
        case RuleAction::DOMAIN_REGEX:
        case RuleAction::PROCESS_NAME_REGEX:
        case RuleAction::PROCESS_PATH_REGEX:
            return std::nullopt;
        default:
            if (trimmed.contains(u','))
                return RuleInputProblem::invalid;
            return std::nullopt;
    }
}

std::optional<RuleInputProblem> checkRuleTarget(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return RuleInputProblem::empty;
    if (hasLineBreak(trimmed) || trimmed.contains(u','))
        return RuleInputProblem::invalid;
    return std::nullopt;
}

}  // namespace ostrune
