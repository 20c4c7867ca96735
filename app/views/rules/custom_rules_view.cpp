/*
 * Shows one profile's custom rules as a list, or an empty view when there are none, and keeps both
 * in step with the container. Changes to the rules or the selection lead to rebuild(), while a
 * change to the known names replaces the list's check. The handlers write to the selection or the
 * rule provider and leave the widgets alone, so the result comes back through those listeners. The
 * constructor creates the list, the empty view and the scaffold before the first rebuild(), which
 * uses them all.
 */
#include "views/rules/custom_rules_view.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "providers/custom_overwrite.h"
#include "providers/database_lists.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "views/rules/custom_rule_editor.h"
#include "views/rules/rule_list_view.h"
#include "widgets/navigation/common_pop_scope.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scaffold/scaffold_actions.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"

namespace ostrune {

namespace {

QWidget* customRulesGap(int width) {
    auto* gap = new QWidget;
    gap->setFixedWidth(width);
    return gap;
}

// The targets become a set, so neither their order nor duplicates make two results differ, and a
// row's lookup needs no scan.
CustomRuleNames customRuleNamesOf(const CustomOverwriteDate& date) {
    return CustomRuleNames{
        .ruleTargets = QSet<QString>(date.ruleTargets.begin(), date.ruleTargets.end()),
        .subRules = date.subRules};
}

}  // namespace

CustomRulesView::CustomRulesView(qint64 profileId, QWidget* parent)
    : QWidget(parent),
      _container(globalState().container()),
      _profileId(profileId),
      _selection(_container, utils().id()) {
    setObjectName(QStringLiteral("CustomRulesView"));
    const AppLocalizations texts;
    // The callbacks below hold this guarded pointer, so one that runs after the page is gone does
    // nothing.
    QPointer<CustomRulesView> self(this);

    auto* body = new QWidget;
    auto* stack = new QStackedLayout(body);
    _listView = new RuleListView(RuleListProps{
        .allowMatchTarget = false,
        .onCheckInvalid =
            [self](const Rule& rule) { return self && _handleCheckInvalid(rule, self->_names); },
        .onSelected =
            [self](qint64 id) {
                if (self)
                    self->_handleSelected(id);
            },
        .onEdit =
            [self](const Rule& rule) {
                if (self)
                    self->_handleAddOrUpdate(rule);
            },
        .onReorder =
            [self](int from, int to) {
                if (self)
                    self->_handleReorder(from, to);
            },
        .padding = QMargins(16, 12, 16, 24),
    });
    _empty = new NullStatus(texts.ruleEmpty(), new DataEmptyIllustration);
    _empty->setObjectName(QStringLiteral("customRulesEmpty"));
    stack->addWidget(_listView);
    stack->addWidget(_empty);

    CommonScaffold view;
    view.title = texts.rule();
    view.body = body;
    _scaffold = new CommonScaffoldState(view);
    // Going back asks the selection first: clearOnBack() gives the answer while the page lives,
    // and true is the answer once it is gone.
    auto* scope = new CommonPopScope(_scaffold, CommonPopScope::answer([self](QWidget*) {
                                         return !self || self->_selection.clearOnBack();
                                     }));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scope);

    rx::listen(this, _container, profileCustomRulesProvider(_profileId),
               [this](const rx::AsyncValue<QList<Rule>>&) { rebuild(); });
    // Watching keeps the selection alive for as long as the page, and no longer.
    rx::listen(this, _container, itemsProvider(_selection.key()),
               [this](const QList<QVariant>&) { rebuild(); });
    // One pair of name sets for every row: the rows in view are judged again when it changes.
    const auto names = customOverwriteDateProvider(_profileId).select(&customRuleNamesOf);
    // _names is stored before the new check is set, because the check reads it from the page when
    // it runs.
    rx::listen(this, _container, names, [this](const CustomRuleNames& next) {
        _names = next;
        _listView->setCheck([self = QPointer<CustomRulesView>(this)](const Rule& rule) {
            return self && _handleCheckInvalid(rule, self->_names);
        });
    });
    // Read before the first rebuild(): with empty sets, every rule that reaches the check would be
    // judged invalid.
    _names = _container.read(names);
    rebuild();
}

// The action decides which name counts: a SUB_RULE rule is looked up by its sub-rule, any other by
// its target. With targets {"Proxy"}, a rule aimed at "proxy" is invalid.
bool CustomRulesView::_handleCheckInvalid(const Rule& rule, const CustomRuleNames& names) {
    if (rule.ruleAction == RuleAction::SUB_RULE)
        return !rule.subRule || !names.subRules.contains(*rule.subRule);
    return !rule.ruleTarget || !names.ruleTargets.contains(*rule.ruleTarget);
}

void CustomRulesView::rebuild() {
    // A state without a value counts as no rules, so the empty view shows then too.
    const QList<Rule> rules =
        _container.read(profileCustomRulesProvider(_profileId)).valueOr(QList<Rule>());
    const QSet<qint64> selected = _selection.ids();
    _listView->setRules(rules);
    _listView->setSelection(selected);
    // The cast is unchecked and relies on the list staying a direct child of the body widget,
    // whose layout is the constructor's stack.
    auto* stack = static_cast<QStackedLayout*>(_listView->parentWidget()->layout());
    stack->setCurrentWidget(rules.isEmpty() ? static_cast<QWidget*>(_empty) : _listView);
    buildActions(!selected.isEmpty());
}

void CustomRulesView::buildActions(bool selecting) {
    // Empty before the first call, so that call builds the buttons. Later ones do so only when
    // selecting starts or ends: going from one selected row to two keeps them.
    if (_actionsSelecting == selecting)
        return;
    _actionsSelecting = selecting;
    QPointer<CustomRulesView> self(this);
    QList<QWidget*> actions =
        ruleListActions(selecting, ruleListActionsOf(self, QStringLiteral("CustomRulesView")));
    // Puts the gap before the last action: [a, b] becomes [a, gap, b]. The list must not be empty
    // here.
    if (selecting)
        actions.insert(actions.size() - 1, customRulesGap(2));
    actions << customRulesGap(8);
    replaceScaffoldActions(_scaffold, actions, _actions);
}

void CustomRulesView::_handleSelected(qint64 id) {
    _selection.toggle(id);
}

void CustomRulesView::_handleSelectAll() {
    // Read once: the list is not watched for this.
    const QList<Rule> rules =
        _container.read(profileCustomRulesProvider(_profileId)).valueOr(QList<Rule>());
    QSet<qint64> all;
    for (const Rule& rule : rules)
        all.insert(rule.id);
    // Works as a toggle: with rules 1, 2, 3 and {1, 3} selected, all three become selected, and a
    // second call clears them. Without rules the selection ends up empty.
    _selection.set(_selection.ids().contains(all) ? QSet<qint64>() : all);
}

QCoro::Task<> CustomRulesView::_handleDelete() {
    // The page may be destroyed while the question is open, so after the wait members are reached
    // only through this pointer.
    QPointer<CustomRulesView> self(this);
    auto asked = confirmRulesDelete();
    const bool confirmed = co_await std::move(asked);
    if (!confirmed || !self)
        co_return;
    self->_container.read(profileCustomRulesProvider(self->_profileId).notifier())
        ->delAll(self->_selection.ids());
    // Cleared last, because delAll() takes its ids from the selection as it stands after the
    // answer.
    self->_selection.set({});
}

void CustomRulesView::_handleReorder(int oldIndex, int newIndex) {
    runRuleOperation(QStringLiteral("CustomRulesView.order"), [this, oldIndex, newIndex] {
        _container.read(profileCustomRulesProvider(_profileId).notifier())
            ->order(oldIndex, newIndex);
    });
}

// Without a rule the editor starts from Rule::init(), which is how a new rule is added.
void CustomRulesView::_handleAddOrUpdate(std::optional<Rule> rule) {
    // Not awaited: the editor stores through the list, which this page follows.
    showCustomRuleEditor(this, _profileId, rule.value_or(Rule::init()));
}

}  // namespace ostrune
