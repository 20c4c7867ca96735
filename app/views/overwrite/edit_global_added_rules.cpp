/*
 * Lists the global rules for one profile, with a switch on each that turns the rule on or off for
 * that profile alone. What is kept is the list of disabled rule ids, so a rule missing from it
 * counts as enabled. A switch goes through _handleChanged() to the container, whose listeners call
 * rebuild(), and that sets up the rows again from the rules and the ids.
 */
#include "views/overwrite/edit_global_added_rules.h"

#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "providers/database_lists.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "views/rules/rule_item_height.h"
#include "views/rules/rule_status_item.h"
#include "widgets/list/reorderable_list.h"
#include "widgets/scaffold/base_scaffold.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scope/item_position_provider.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"

namespace ostrune {

namespace {

ItemPosition globalRulePosition(int index, int count) {
    // Tested first, since a single row is both first and last.
    if (count == 1)
        return ItemPosition::startAndEnd;
    if (index == 0)
        return ItemPosition::start;
    return index == count - 1 ? ItemPosition::end : ItemPosition::middle;
}

}  // namespace

EditGlobalAddedRules::EditGlobalAddedRules(qint64 profileId, QWidget* parent)
    : QWidget(parent), _container(globalState().container()), _profileId(profileId) {
    setObjectName(QStringLiteral("EditGlobalAddedRules"));
    const AppLocalizations texts;
    auto* body = new QWidget;
    auto* stack = new QStackedLayout(body);
    _list = new ReorderableList;
    _list->setObjectName(QStringLiteral("globalRuleStatusList"));
    _list->setPadding(QMargins(16, 16, 16, 16));
    // Nothing to reorder here: a long press stays a press.
    _list->setDragHandle([](int, const QRect&) { return QRect(); });
    _empty = new NullStatus(texts.nullTip(texts.rule()), new RuleEmptyIllustration);
    _empty->setObjectName(QStringLiteral("globalRulesEmpty"));
    stack->addWidget(_list);
    stack->addWidget(_empty);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(BaseScaffold{.title = texts.editGlobalRules(), .body = body}.build());

    rx::listen(this, _container, globalRulesProvider,
               [this](const rx::AsyncValue<QList<Rule>>&) { rebuild(); });
    rx::listen(this, _container, profileDisabledRuleIdsProvider(_profileId),
               [this](const rx::AsyncValue<QList<qint64>>&) { rebuild(); });
    rebuild();
}

void EditGlobalAddedRules::rebuild() {
    // Until the rules have loaded an empty list stands in, so the empty status shows; while the
    // ids are missing, the rules likewise appear as enabled.
    const QList<Rule> rules = _container.read(globalRulesProvider).valueOr(QList<Rule>());
    const QList<qint64> disabledList =
        _container.read(profileDisabledRuleIdsProvider(_profileId)).valueOr(QList<qint64>());
    const QSet<qint64> disabled(disabledList.begin(), disabledList.end());
    // Adding _list to the stack in the constructor made the body its parent, and the body's layout
    // is that stack, which is what makes this cast valid.
    auto* stack = static_cast<QStackedLayout*>(_list->parentWidget()->layout());
    stack->setCurrentWidget(rules.isEmpty() ? static_cast<QWidget*>(_empty) : _list);
    _list->setRowHeight(ruleItemHeight());
    QPointer<EditGlobalAddedRules> self(this);
    const int count = static_cast<int>(rules.size());
    // The builder keeps its own copies of the rules and ids, and self guards the switch's callback
    // in case it runs after the page is destroyed.
    _list->setRows(count, [self, rules, disabled, count](int index) -> QWidget* {
        const Rule& rule = rules.at(index);
        const qint64 id = rule.id;
        auto* row = new RuleStatusItem(rule, !disabled.contains(id), [self, id](bool enabled) {
            if (self)
                self->_handleChanged(id, enabled);
        });
        ItemPositionProvider::provide(row, globalRulePosition(index, count));
        return row;
    });
}

void EditGlobalAddedRules::_handleChanged(qint64 ruleId, bool enabled) {
    ProfileDisabledRuleIds& ids =
        *_container.read(profileDisabledRuleIdsProvider(_profileId).notifier());
    // The ids are those of disabled rules, so enabling removes one and disabling adds it.
    if (enabled)
        ids.del(ruleId);
    else
        ids.put(ruleId);
}

}  // namespace ostrune
