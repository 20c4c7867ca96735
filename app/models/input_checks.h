#pragma once

// Checks of what the user types into the settings dialogs. The screens turn a problem into the
// message under the field.

#include <QList>
#include <QString>
#include <optional>

#include "enum/enum.h"

namespace ostrune {

enum class InputProblem { empty, notNumber, notUrl, portRange, portConflict };

// The text as a whole number, blanks at both ends allowed, an optional sign; none otherwise.
std::optional<qint64> parseInteger(const QString& text);

// An http, https or ftp URL with a host.
bool isUrl(const QString& text);

// Any whole number: the keep-alive interval.
std::optional<InputProblem> checkInteger(const QString& text);
std::optional<InputProblem> checkUrl(const QString& text);

struct PortField {
    QString text;
    // 0 switches the listener off; only the mixed port must listen.
    bool optional = true;
};

constexpr qint64 kMinPort = 1024;
constexpr qint64 kMaxPort = 49151;

// Field index of fields: empty, not a number, off (0, when optional), out of range, then the
// same port as another field. Ports conflict by value, so "07890" and "7890" are one port; a
// field that is off or unreadable conflicts with nothing.
std::optional<InputProblem> checkPort(const QList<PortField>& fields, qsizetype index);

// What is wrong with a part of an added rule. The core splits a rule line at its commas, so a
// comma moves the target and a line break splits the line.
enum class RuleInputProblem { empty, invalid };

// A rule's content, judged after trimming blanks at both ends: not empty, no line break, and no
// comma except in the logic types (AND, OR, NOT, SUB_RULE), whose parentheses must balance, and
// the regular-expression types, where the core takes everything up to the target. The value
// format of each type stays the core's to judge.
std::optional<RuleInputProblem> checkRuleContent(RuleAction action, const QString& text);
// A rule's target (or sub-rule): not empty, no line break and no comma, after trimming.
std::optional<RuleInputProblem> checkRuleTarget(const QString& text);

}  // namespace ostrune
