#include "views/rules/rule_list_view.h"

#include <QVBoxLayout>

#include "theme/app_theme.h"
#include "views/rules/rule_item.h"
#include "views/rules/rule_item_height.h"
#include "widgets/list/reorderable_list.h"
#include "widgets/scope/item_position_provider.h"

namespace ostrune {

namespace {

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
    if (!_themeFollowed) {
        // The text scale comes down with the theme: rows take the new height at once.
        _themeFollowed = AppTheme::dependOn(this, [this] { relayout(); });
        relayout();
    }
}

void RuleListView::relayout() {
    const int height = ruleItemHeight();
    if (height != _rowHeight) {
        _rowHeight = height;
        _list->setRowHeight(height);
    }
    if (_props.embedded) {
        const QMargins padding = _props.padding;
        setFixedHeight(padding.top() + static_cast<int>(_rules.size()) * _rowHeight +
                       padding.bottom());
    }
    rebuildRows();
}

void RuleListView::setRules(const QList<Rule>& rules) {
    if (rules == _rules)
        return;
    _rules = rules;
    if (_props.embedded)
        setFixedHeight(_props.padding.top() + static_cast<int>(_rules.size()) * _rowHeight +
                       _props.padding.bottom());
    rebuildRows();
}

void RuleListView::setSelection(const QSet<qint64>& selection) {
    if (selection == _selection)
        return;
    _selection = selection;
    rebuildRows();
}

void RuleListView::setCheck(std::function<bool(const Rule&)> onCheckInvalid) {
    _props.onCheckInvalid = std::move(onCheckInvalid);
    rebuildRows();
}

void RuleListView::rebuildRows() {
    QPointer<RuleListView> self(this);
    _list->setRows(static_cast<int>(_rules.size()), [self](int index) -> QWidget* {
        return self ? self->buildRow(index) : new QWidget;
    });
}

QWidget* RuleListView::buildRow(int index) {
    const Rule rule = _rules.value(index);
    const qint64 id = rule.id;
    QPointer<RuleListView> self(this);
    auto* row = new RuleItem(RuleItemProps{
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
    });
    ItemPositionProvider::provide(row, rulePositionOf(index, static_cast<int>(_rules.size())));
    return row;
}

RuleItem* RuleListView::rowOf(qint64 id) const {
    for (int row = 0; row < _rules.size(); ++row) {
        if (_rules.at(row).id == id)
            return qobject_cast<RuleItem*>(_list->rowWidget(row));
    }
    return nullptr;
}

}  // namespace ostrune
