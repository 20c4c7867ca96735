#pragma once

#include <QPointer>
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

// The global added rules: put in front of the rules of every profile that has not switched
// them off. Adds and edits them through the rule dialog, reorders and deletes a selection.
class AddedRulesView final : public QWidget {
    Q_OBJECT
public:
    explicit AddedRulesView(QWidget* parent = nullptr);

    const RuleSelection& selection() const { return _selection; }
    CommonScaffoldState* scaffold() const { return _scaffold; }
    RuleListView* listView() const { return _listView; }
    NullStatus* emptyView() const { return _empty; }

    QCoro::Task<> _handleAddOrEdit(std::optional<Rule> rule);
    QCoro::Task<> _handleDelete();
    void _handleSelectAll();

private:
    void rebuild();
    void buildActions(bool selecting);

    rx::Container& _container;
    RuleSelection _selection;
    CommonScaffoldState* _scaffold = nullptr;
    RuleListView* _listView = nullptr;
    NullStatus* _empty = nullptr;
    QList<QPointer<QWidget>> _actions;
    std::optional<bool> _actionsSelecting;
};

}  // namespace ostrune
