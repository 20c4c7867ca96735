#pragma once

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <optional>

#include "common/async.h"
#include "models/rule.h"
#include "views/rules/rule_selection.h"

namespace ostrune {

class CommonScaffoldState;
class NullStatus;
class RuleListView;

namespace rx {
class Container;
}

// The names a custom rule may point at, as the list judges its rows.
struct CustomRuleNames {
    QSet<QString> ruleTargets;
    QSet<QString> subRules;

    bool operator==(const CustomRuleNames&) const = default;
};

// The custom rules of one profile: listed in stored order and marked where their target or
// sub-rule is missing; reordered, selected and deleted here, added and edited in the editor
// sheet. Everything is stored through the profile's custom rule list.
class CustomRulesView final : public QWidget {
    Q_OBJECT
public:
    explicit CustomRulesView(qint64 profileId, QWidget* parent = nullptr);

    qint64 profileId() const { return _profileId; }
    const RuleSelection& selection() const { return _selection; }
    CommonScaffoldState* scaffold() const { return _scaffold; }
    RuleListView* listView() const { return _listView; }
    NullStatus* emptyView() const { return _empty; }
    const CustomRuleNames& names() const { return _names; }

    // Exact names, letter case included; a missing target or sub-rule is never listed.
    static bool _handleCheckInvalid(const Rule& rule, const CustomRuleNames& names);
    void _handleSelected(qint64 id);
    void _handleSelectAll();
    QCoro::Task<> _handleDelete();
    void _handleReorder(int oldIndex, int newIndex);
    void _handleAddOrUpdate(std::optional<Rule> rule = std::nullopt);

private:
    void rebuild();
    void buildActions(bool selecting);

    rx::Container& _container;
    qint64 _profileId;
    RuleSelection _selection;
    CustomRuleNames _names;
    CommonScaffoldState* _scaffold = nullptr;
    RuleListView* _listView = nullptr;
    NullStatus* _empty = nullptr;
    QList<QPointer<QWidget>> _actions;
    std::optional<bool> _actionsSelecting;
};

}  // namespace ostrune
