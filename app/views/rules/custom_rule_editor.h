#pragma once

// The editor of one custom rule, in the nested editor sheet: the form and its four pickers
// (type, target, rule set, sub-rule). The rule lives in the sheet's child container until it
// is saved.

#include <QList>
#include <QWidget>

#include "common/async.h"
#include "enum/enum.h"
#include "models/rule.h"
#include "widgets/navigation/pop_result.h"

namespace ostrune {

namespace rx {
class Container;
}

// Opens the editor over the navigator of context, starting from rule (Rule::init for a new
// one). Ends when the sheet has closed.
PopResult<Unit> showCustomRuleEditor(QWidget* context, qint64 profileId, const Rule& rule);

// The types the type picker lists, in order.
QList<RuleAction> customRuleActions();

// Checks and stores the rule of the container under the profile of context's sheet. False,
// with a message shown, when a required field is missing or refused, or the write failed.
QCoro::Task<bool> _handleSaveRule(QWidget* context, rx::Container& container);

}  // namespace ostrune
