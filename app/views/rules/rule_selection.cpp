/*
 * Keeps the set of selected rule ids in a container entry and supplies the buttons, the delete
 * question and the error logging that go with it. RuleSelection holds no ids itself: ids() reads
 * them from the entry under _key and set() writes them back whole, so two objects with the same
 * container and key see one selection. The other changes are a read followed by a set.
 */
#include "views/rules/rule_selection.h"

#include <QAbstractButton>
#include <exception>

#include "actions/global_state.h"
#include "common/common_print.h"
#include "l10n/app_localizations.h"
#include "providers/runtime.h"
#include "rx/container.h"
#include "widgets/card/common_min_filled_button_theme.h"
#include "widgets/card/common_min_icon_button_theme.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"

namespace ostrune {

QSet<qint64> RuleSelection::ids() const {
    QSet<qint64> ids;
    for (const QVariant& each : _container.read(itemsProvider(_key)))
        ids.insert(each.toLongLong());
    return ids;
}

void RuleSelection::set(const QSet<qint64>& ids) const {
    QList<QVariant> values;
    values.reserve(ids.size());
    for (const qint64 id : ids)
        values.append(QVariant::fromValue(id));
    _container.read(itemsProvider(_key).notifier())->set(values);
}

void RuleSelection::toggle(qint64 id) const {
    QSet<qint64> next = ids();
    // remove returns false when the id was not in the set, which is the case where it has to be
    // added.
    if (!next.remove(id))
        next.insert(id);
    set(next);
}

// Sets are compared, so order does not matter. For rules 1 and 2, a selection of {1} becomes {1,
// 2} and a selection of {1, 2} becomes empty. A selected id that is not in rules makes the sets
// differ, and the result then drops it.
void RuleSelection::selectAll(const QList<Rule>& rules) const {
    QSet<qint64> all;
    for (const Rule& rule : rules)
        all.insert(rule.id);
    set(ids() == all ? QSet<qint64>() : all);
}

bool RuleSelection::clearOnBack() const {
    if (ids().isEmpty())
        return true;
    set({});
    return false;
}

QCoro::Task<bool> confirmRulesDelete() {
    const AppLocalizations texts;
    auto asked = globalState().showMessage(styledText(texts.deleteMultipTip(texts.rule())),
                                           MessageOptions{.title = texts.tip()});
    const std::optional<bool> answer = co_await std::move(asked);
    // An empty optional is not equal to true, so a question closed without an answer counts as no.
    co_return answer == true;
}

// The widgets come back without a parent, so the caller has to place them. Each click handler owns
// a copy of its callback, so actions need not outlive this call.
QList<QWidget*> ruleListActions(bool selecting, const RuleListActions& actions) {
    const AppLocalizations texts;
    QList<QWidget*> widgets;
    if (selecting) {
        auto* remove = new IconButton(IconButtonKind::tonal, QStringLiteral("delete"));
        remove->setObjectName(QStringLiteral("rulesDelete"));
        remove->setToolTip(texts.delete_());
        QObject::connect(remove, &QAbstractButton::clicked, remove, [f = actions.onDelete] {
            if (f)
                f();
        });
        auto* all = new MaterialButton(ButtonKind::filled, texts.selectAll());
        all->setObjectName(QStringLiteral("rulesSelectAll"));
        QObject::connect(all, &QAbstractButton::clicked, all, [f = actions.onSelectAll] {
            if (f)
                f();
        });
        widgets << new CommonMinIconButtonTheme(remove) << new CommonMinFilledButtonTheme(all);
    } else {
        auto* add = new MaterialButton(ButtonKind::tonal, texts.add());
        add->setObjectName(QStringLiteral("rulesAdd"));
        QObject::connect(add, &QAbstractButton::clicked, add, [f = actions.onAdd] {
            if (f)
                f();
        });
        widgets << new CommonMinFilledButtonTheme(add);
    }
    return widgets;
}

// Catches what derives from std::exception; anything else thrown passes on to the caller. The
// operation runs synchronously, so an error raised later by a task it started does not arrive
// here.
void runRuleOperation(const QString& what, const std::function<void()>& operation) {
    try {
        operation();
    } catch (const std::exception& error) {
        commonPrint().log(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(error.what())),
                          LogLevel::warning);
    }
}

}  // namespace ostrune
