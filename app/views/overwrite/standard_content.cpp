/*
 * Shows the added rules of one profile as an editable list and keeps it in step with the
 * providers. Changes of the rules or of the selection run rebuild(), and a change of the parsed
 * config runs followConfig(), which swaps the validity check of the list. Editing actions do not
 * touch the list widget: they write to the rules provider or to the selection, and the listeners
 * bring the result back to the screen.
 */
#include "views/overwrite/standard_content.h"

#include <QVBoxLayout>

#include "actions/global_state.h"
#include "common/utils.h"
#include "l10n/app_localizations.h"
#include "providers/database_lists.h"
#include "providers/profile_state.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "views/overwrite/edit_global_added_rules.h"
#include "views/rules/add_or_edit_rule_dialog.h"
#include "views/rules/rule_list_view.h"
#include "widgets/card/info.h"
#include "widgets/card/info_header.h"
#include "widgets/common/more_action_button.h"
#include "widgets/navigation/base_navigator.h"

namespace ostrune {

namespace {

QWidget* standardGap(int height) {
    auto* gap = new QWidget;
    gap->setFixedHeight(height);
    return gap;
}

QWidget* standardActionGap(int width) {
    auto* gap = new QWidget;
    gap->setFixedWidth(width);
    return gap;
}

// Moves the push result into the coroutine, which holds it until the page has closed, and drops
// the value; this gives detach() a plain task.
QCoro::Task<> awaitGlobalRulesPage(PopResult<Unit> pushed) {
    auto waiting = std::move(pushed);
    co_await std::move(waiting);
}

}  // namespace

// A sub-rule action is judged by the sub rule it names, any other action by its target. A rule
// with the target "A" is invalid unless proxyTypeMap has the key "A", and a missing name is
// invalid too. With unknownAction set, the target decides even if ruleAction reads SUB_RULE.
bool StandardContent::isInvalidFor(const ClashConfig& config, const Rule& rule) {
    if (rule.ruleAction == RuleAction::SUB_RULE && !rule.unknownAction)
        return !rule.subRule || !config.subRules.contains(*rule.subRule);
    return !rule.ruleTarget || !config.proxyTypeMap.contains(*rule.ruleTarget);
}

// _container is declared before _selection in the class, so it is already bound when the selection
// takes it.
StandardContent::StandardContent(qint64 profileId, QWidget* parent)
    : QWidget(parent),
      _container(globalState().container()),
      _profileId(profileId),
      _selection(_container, utils().id()) {
    setObjectName(QStringLiteral("StandardContent"));
    QPointer<StandardContent> self(this);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // rebuildHeader() inserts the header at index 1, between these two gaps, so they have to stay
    // the first items of the column.
    _column->addWidget(standardGap(24));
    _column->addWidget(standardGap(8));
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
                    detach(self->_handleAddOrEdit(rule), QStringLiteral("StandardContent.edit"));
            },
        .onReorder =
            [self](int from, int to) {
                if (!self)
                    return;
                runRuleOperation(QStringLiteral("StandardContent.order"), [self, from, to] {
                    self->_container.read(profileAddedRulesProvider(self->_profileId).notifier())
                        ->order(from, to);
                });
            },
        .padding = QMargins(16, 0, 16, 0),
        .embedded = true,
    });
    _column->addWidget(_listView);
    _column->addWidget(standardGap(16));
    _globalButton = new MoreActionButton(
        [self] {
            if (!self)
                return;
            auto pushed =
                BaseNavigator::push<Unit>(self, new EditGlobalAddedRules(self->_profileId));
            detach(awaitGlobalRulesPage(std::move(pushed)),
                   QStringLiteral("StandardContent.globalRules"));
        },
        AppLocalizations().controlGlobalAddedRules());
    _globalButton->setObjectName(QStringLiteral("controlGlobalAddedRules"));
    auto* buttonRow = new QWidget;
    auto* buttonLayout = new QVBoxLayout(buttonRow);
    buttonLayout->setContentsMargins(16, 0, 16, 16);
    buttonLayout->addWidget(_globalButton);
    _column->addWidget(buttonRow);

    rx::listen(this, _container, profileAddedRulesProvider(_profileId),
               [this](const rx::AsyncValue<QList<Rule>>&) { rebuild(); });
    rx::listen(this, _container, itemsProvider(_selection.key()),
               [this](const QList<QVariant>&) { rebuild(); });
    rx::listen(this, _container, clashConfigProvider(_profileId),
               [this](const rx::AsyncValue<ClashConfig>&) { followConfig(); });
    // The check is set before rebuild() hands over the rules, so the list does not receive them
    // without one. This rebuild() also creates the header.
    followConfig();
    rebuild();
}

void StandardContent::followConfig() {
    const rx::AsyncValue<ClashConfig> config = _container.read(clashConfigProvider(_profileId));
    // The pointer refers into the local config, so the lambda below takes a copy of the whole
    // value that lives as long as the check.
    if (const ClashConfig* parsed = config.valueOrNull()) {
        // The profile's own proxies and groups are targets the core accepts.
        _listView->setCheck(
            [names = *parsed](const Rule& rule) { return isInvalidFor(names, rule); });
    } else if (config.hasError()) {
        _listView->setCheck({});
    } else {
        // Not judged before the profile's names are known: nothing flashes as invalid.
        _listView->setCheck([](const Rule&) { return false; });
    }
}

// Rules without a value yet are shown as an empty list.
void StandardContent::rebuild() {
    const QList<Rule> rules =
        _container.read(profileAddedRulesProvider(_profileId)).valueOr(QList<Rule>());
    const QSet<qint64> selected = _selection.ids();
    _listView->setRules(rules);
    _listView->setSelection(selected);
    rebuildHeader(!selected.isEmpty());
}

void StandardContent::rebuildHeader(bool selecting) {
    // _headerSelecting starts empty and so differs from both true and false, which makes the first
    // call build the header. Later it is rebuilt only when selecting starts or ends: going from
    // one selected rule to three keeps it.
    if (_headerSelecting == selecting)
        return;
    _headerSelecting = selecting;
    QPointer<StandardContent> self(this);
    QList<QWidget*> actions =
        ruleListActions(selecting, ruleListActionsOf(self, QStringLiteral("StandardContent")));
    // Index 1 puts the gap right behind the first action.
    if (selecting)
        actions.insert(1, standardActionGap(4));
    auto* header = new InfoHeader(Info{.label = AppLocalizations().addedRules()}, actions);
    header->setObjectName(QStringLiteral("addedRulesHeader"));
    if (_header) {
        // replaceWidget() returns the old layout item, which the caller must delete; the old
        // header widget is not deleted with it. That one is hidden at once and deleted later,
        // because this call may come from a click on one of its own buttons.
        delete _column->replaceWidget(_header, header);
        _header->hide();
        _header->deleteLater();
    } else {
        _column->insertWidget(1, header);
    }
    _header = header;
}

QCoro::Task<> StandardContent::_handleAddOrEdit(std::optional<Rule> rule) {
    // The id is copied before the dialog opens and the container is taken from the global state
    // afterwards, so the rule is stored even if this page has gone meanwhile.
    const qint64 profileId = _profileId;
    auto shown = AddOrEditRuleDialog::show(std::move(rule));
    const std::optional<Rule> result = co_await std::move(shown);
    if (!result)
        co_return;
    globalState().container().read(profileAddedRulesProvider(profileId).notifier())->put(*result);
}

QCoro::Task<> StandardContent::_handleDelete() {
    QPointer<StandardContent> self(this);
    auto asked = confirmRulesDelete();
    const bool confirmed = co_await std::move(asked);
    if (!confirmed || !self)
        co_return;
    // The ids are read after the question, so the selection as it is then counts. Clearing it
    // afterwards drops the ids of deleted rules and, through the listener, brings back the normal
    // header.
    self->_container.read(profileAddedRulesProvider(self->_profileId).notifier())
        ->delAll(self->_selection.ids());
    self->_selection.set({});
}

// Takes the rules from the provider, not from the list widget; without a value it works on an
// empty list.
void StandardContent::_handleSelectAll() {
    _selection.selectAll(
        _container.read(profileAddedRulesProvider(_profileId)).valueOr(QList<Rule>()));
}

}  // namespace ostrune
