#pragma once

// The list of every rule page: uniform rows of the rule-row height, built only while in view
// (also inside a page's scroll area), reordered after a long press. A list delivered again is
// applied by rule id: rows follow their rules and re-used rows show their new rules in place, so
// the scroll position, the selection and a drag in progress stay.

#include <QHash>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>

#include "models/rule.h"

namespace ostrune {

class ReorderableList;
class RuleItem;
struct RuleItemProps;

struct RuleListProps {
    bool allowMatchTarget = false;
    std::function<bool(const Rule&)> onCheckInvalid;
    std::function<void(qint64 id)> onSelected;
    std::function<void(const Rule&)> onEdit;
    // As ReorderableList::reordered.
    std::function<void(int from, int to)> onReorder;
    // Around the rows, inside the list.
    QMargins padding;
    // The list lies in a page's scroll area: it takes the height of all its rows and does not
    // scroll itself.
    bool embedded = false;
};

class RuleListView final : public QWidget {
    Q_OBJECT
public:
    explicit RuleListView(RuleListProps props, QWidget* parent = nullptr);

    void setRules(const QList<Rule>& rules);
    void setSelection(const QSet<qint64>& selection);
    void setCheck(std::function<bool(const Rule&)> onCheckInvalid);
    const QList<Rule>& rules() const { return _rules; }
    const QSet<qint64>& selection() const { return _selection; }

    ReorderableList* list() const { return _list; }
    // The row of the rule while it is built, else null.
    RuleItem* rowOf(qint64 id) const;
    // The rows lay out again at the rule-row height in force.
    void relayout();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildRows();
    void setHeightForRows();
    RuleItemProps propsOf(int index) const;

    RuleListProps _props;
    QList<Rule> _rules;
    QHash<qint64, int> _indexOf;
    QSet<qint64> _selection;
    ReorderableList* _list;
    int _rowHeight = 0;
    bool _themeFollowed = false;
};

}  // namespace ostrune
