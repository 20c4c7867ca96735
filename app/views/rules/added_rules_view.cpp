/*
 * Shows the global rules as a list that can be edited, reordered and deleted from. Changes go to
 * the globalRulesProvider notifier, and the page does not patch its list itself: it listens to
 * that provider and to its selection, and a report from either rebuilds the list, the empty status
 * and the scaffold actions from current values. The selection decides which actions are shown and
 * is asked first when the user goes back.
 */
#include "views/rules/added_rules_view.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "providers/database_lists.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "views/rules/add_or_edit_rule_dialog.h"
#include "views/rules/rule_list_view.h"
#include "widgets/navigation/common_pop_scope.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scaffold/scaffold_actions.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"

namespace ostrune {

namespace {

GlobalRules& globalRulesOf(rx::Container& container) {
    return *container.read(globalRulesProvider.notifier());
}

// Gives an empty list while the provider has no value, so the page then shows the same status as
// with no rules.
QList<Rule> globalRuleList(rx::Container& container) {
    return container.read(globalRulesProvider).valueOr(QList<Rule>());
}

QWidget* addedRulesGap(int width) {
    auto* gap = new QWidget;
    gap->setFixedWidth(width);
    return gap;
}

}  // namespace

// The selection is kept in the container under an id taken for this page, which is why the page
// has to listen to it below.
AddedRulesView::AddedRulesView(QWidget* parent)
    : QWidget(parent), _container(globalState().container()), _selection(_container, utils().id()) {
    setObjectName(QStringLiteral("AddedRulesView"));
    const AppLocalizations texts;
    QPointer<AddedRulesView> self(this);

    auto* body = new QWidget;
    auto* stack = new QStackedLayout(body);
    _listView = new RuleListView(RuleListProps{
        .allowMatchTarget = true,
        .onSelected =
            [self](qint64 id) {
                if (self)
                    self->_selection.toggle(id);
            },
        .onEdit =
            [self](const Rule& rule) {
                if (self)
                    detach(self->_handleAddOrEdit(rule), QStringLiteral("AddedRulesView.edit"));
            },
        .onReorder =
            [self](int from, int to) {
                if (!self)
                    return;
                runRuleOperation(QStringLiteral("AddedRulesView.order"), [self, from, to] {
                    globalRulesOf(self->_container).order(from, to);
                });
            },
        .padding = QMargins(16, 16, 16, 16),
    });
    _empty = new NullStatus(texts.nullTip(texts.rule()), new RuleEmptyIllustration);
    _empty->setObjectName(QStringLiteral("addedRulesEmpty"));
    stack->addWidget(_listView);
    stack->addWidget(_empty);

    CommonScaffold view;
    view.title = texts.addedRules();
    view.body = body;
    _scaffold = new CommonScaffoldState(view);
    // The selection answers a back request, and if the page is already gone the answer is true, so
    // the back step is not held up.
    auto* scope = new CommonPopScope(_scaffold, CommonPopScope::answer([self](QWidget*) {
                                         return !self || self->_selection.clearOnBack();
                                     }));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scope);

    rx::listen(this, _container, globalRulesProvider,
               [this](const rx::AsyncValue<QList<Rule>>&) { rebuild(); });
    // Watching keeps the selection alive for as long as the page, and no longer.
    rx::listen(this, _container, itemsProvider(_selection.key()),
               [this](const QList<QVariant>&) { rebuild(); });
    // Fills the page from the current values without waiting for a change.
    rebuild();
}

// Reads both sources afresh, so it does not matter which of the two listeners called it.
void AddedRulesView::rebuild() {
    const QList<Rule> rules = globalRuleList(_container);
    const QSet<qint64> selected = _selection.ids();
    _listView->setRules(rules);
    _listView->setSelection(selected);
    // The layout is reached through the list view's parent, so the list view must remain a direct
    // child of the stacked body.
    auto* stack = static_cast<QStackedLayout*>(_listView->parentWidget()->layout());
    stack->setCurrentWidget(rules.isEmpty() ? static_cast<QWidget*>(_empty) : _listView);
    buildActions(!selected.isEmpty());
}

void AddedRulesView::buildActions(bool selecting) {
    // The actions depend on whether something is selected, not on how much: going from one to two
    // selected rules keeps the widgets, going from one to none replaces them.
    if (_actionsSelecting == selecting)
        return;
    _actionsSelecting = selecting;
    QPointer<AddedRulesView> self(this);
    QList<QWidget*> actions =
        ruleListActions(selecting, ruleListActionsOf(self, QStringLiteral("AddedRulesView")));
    // Puts a gap before the last action and another after it: two actions A and B become A, 4, B,
    // 8. The list must hold at least one action, or the insert position would be -1.
    actions.insert(actions.size() - 1, addedRulesGap(4));
    actions << addedRulesGap(8);
    replaceScaffoldActions(_scaffold, actions, _actions);
}

// Serves adding, when no rule is given, and editing alike; put takes the result in both cases.
QCoro::Task<> AddedRulesView::_handleAddOrEdit(std::optional<Rule> rule) {
    QPointer<AddedRulesView> self(this);
    auto shown = AddOrEditRuleDialog::show(std::move(rule));
    const std::optional<Rule> result = co_await std::move(shown);
    if (!result)
        co_return;
    // Stored also when the page went meanwhile: the user confirmed it.
    globalRulesOf(globalState().container()).put(*result);
}

QCoro::Task<> AddedRulesView::_handleDelete() {
    QPointer<AddedRulesView> self(this);
    auto asked = confirmRulesDelete();
    const bool confirmed = co_await std::move(asked);
    if (!confirmed || !self)
        co_return;
    // The ids are read after the confirmation, so the selection at that moment counts. It has to
    // be cleared after the deletion, as clearing first would leave no ids to delete.
    globalRulesOf(self->_container).delAll(self->_selection.ids());
    self->_selection.set({});
}

// Works on the rules the provider holds now, the same list that rebuild shows.
void AddedRulesView::_handleSelectAll() {
    _selection.selectAll(globalRuleList(_container));
}

}  // namespace ostrune
