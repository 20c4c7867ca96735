/*
 * Shows rules as rows of one common height and passes what the user does on them to the owner's
 * callbacks. Rows are built or refreshed from propsOf, which reads _rules, _selection and _props
 * at that moment. relayout takes over a new row height and rebuilds the rows, while setRules
 * remaps them by rule id. _indexOf has to match _rules, so setRules renews both before it tells
 * the list.
 */
#include "views/rules/rule_list_view.h"

#include <QVBoxLayout>

#include "theme/app_theme.h"
#include "views/rules/rule_item.h"
#include "views/rules/rule_item_height.h"
#include "widgets/list/reorderable_list.h"
#include "widgets/scope/item_position_provider.h"

namespace ostrune {

namespace {

// The single row is tested first: index 0 of 1 is both first and last and would otherwise get
// start alone. With a count of 3, indexes 0, 1 and 2 give start, middle and end.
ItemPosition rulePositionOf(int index, int count) {
    if (count == 1)
        return ItemPosition::startAndEnd;
    if (index == 0)
        return ItemPosition::start;
    return index == count - 1 ? ItemPosition::end : ItemPosition::middle;
}

}  // namespace

RuleListView::RuleListView(RuleListProps props, QWidget* parent)
    : QWidget(parent), _props(std::move(props)) {
    setObjectName(QStringLiteral("RuleListView"));
    _list = new ReorderableList;
    _list->setObjectName(QStringLiteral("ruleList"));
    _list->setPadding(_props.padding);
    if (_props.embedded) {
        _list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    connect(_list, &ReorderableList::reordered, this, [this](int from, int to) {
        if (_props.onReorder)
            _props.onReorder(from, to);
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_list);
    relayout();
}

void RuleListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The result of dependOn is kept as the flag, so while it is false the next show tries again.
    // The height is compared too, because the scale may have changed between construction and this
    // show.
    if (!_themeFollowed) {
        // The text scale comes down with the theme: rows take the new height at once.
        _themeFollowed = AppTheme::dependOn(this, [this] { relayout(); });
        if (ruleItemHeight() != _rowHeight)
            relayout();
    }
}

void RuleListView::relayout() {
    const int height = ruleItemHeight();
    if (height != _rowHeight) {
        _rowHeight = height;
        _list->setRowHeight(height);
    }
    setHeightForRows();
    // The theme or the text scale changed: the rows are built for it.
    rebuildRows();
}

// Needs _rules and _rowHeight to be current. With padding of 8 above and below, 5 rows of 60 give
// 8 + 300 + 8 = 316.
void RuleListView::setHeightForRows() {
    if (_props.embedded)
        setFixedHeight(_props.padding.top() + static_cast<int>(_rules.size()) * _rowHeight +
                       _props.padding.bottom());
}

void RuleListView::setRules(const QList<Rule>& rules) {
    if (rules == _rules)
        return;
    // The old list is kept for the lambda below, which looks up an old row's id in the new index.
    // Old ids 7, 8, 9 against new ids 9, 7 map rows 0, 1, 2 to 1, -1, 0, where -1 means the rule
    // is gone.
    const QList<Rule> old = std::exchange(_rules, rules);
    _indexOf.clear();
    _indexOf.reserve(_rules.size());
    for (int i = 0; i < _rules.size(); ++i)
        _indexOf.insert(_rules.at(i).id, i);
    setHeightForRows();
    _list->remapRows(static_cast<int>(_rules.size()),
                     [&](int oldRow) { return _indexOf.value(old.at(oldRow).id, -1); });
}

void RuleListView::setSelection(const QSet<qint64>& selection) {
    if (selection == _selection)
        return;
    _selection = selection;
    _list->updateRows();
}

void RuleListView::setCheck(std::function<bool(const Rule&)> onCheckInvalid) {
    _props.onCheckInvalid = std::move(onCheckInvalid);
    _list->updateRows();
}

void RuleListView::rebuildRows() {
    QPointer<RuleListView> self(this);
    _list->setRows(static_cast<int>(_rules.size()), [self](int index) -> QWidget* {
        if (!self)
            return new QWidget;
        auto* row = new RuleItem(self->propsOf(index));
        ItemPositionProvider::provide(row,
                                      rulePositionOf(index, static_cast<int>(self->_rules.size())));
        return row;
    });
    // Refills an existing widget in place. It returns false when the widget is no RuleItem, as
    // with the plain placeholder above, or when the view is gone.
    _list->setRowUpdater([self](QWidget* widget, int index) {
        auto* row = qobject_cast<RuleItem*>(widget);
        if (!self || !row)
            return false;
        row->setProps(self->propsOf(index));
        ItemPositionProvider::provide(row,
                                      rulePositionOf(index, static_cast<int>(self->_rules.size())));
        return true;
    });
}

RuleItemProps RuleListView::propsOf(int index) const {
    const Rule& rule = _rules.at(index);
    // The selection callback holds the id, not the index, so a row that has moved still reports
    // its own rule.
    const qint64 id = rule.id;
    QPointer<RuleListView> self(const_cast<RuleListView*>(this));
    return RuleItemProps{
        .rule = rule,
        .isSelected = _selection.contains(id),
        .isSelecting = !_selection.isEmpty(),
        .allowMatchTarget = _props.allowMatchTarget,
        .onSelected =
            [self, id] {
                if (self && self->_props.onSelected)
                    self->_props.onSelected(id);
            },
        .onEdit =
            [self](const Rule& edited) {
                if (self && self->_props.onEdit)
                    self->_props.onEdit(edited);
            },
        .onCheckInvalid = _props.onCheckInvalid,
    };
}

RuleItem* RuleListView::rowOf(qint64 id) const {
    const int row = _indexOf.value(id, -1);
    return row == -1 ? nullptr : qobject_cast<RuleItem*>(_list->rowWidget(row));
}

}  // namespace ostrune
