/*
 * Shows one profile's proxy groups as a list that can be reordered, or an empty notice when there
 * are none. The constructor reads the groups and listens for changes; setGroups takes a changed
 * list and rebuildRows makes the rows from it. Adding, editing and dragging leave the page's own
 * list alone: they go to the editor or to the group list's notifier, and the result comes back
 * through the listener. Rows are built by index into _groups, so a change to _groups has to be
 * followed by rebuildRows. The row height follows the text scale and is checked again once the
 * page is shown.
 */
#include "views/overwrite/groups/custom_proxy_groups_view.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <cmath>

#include "actions/global_state.h"
#include "enum/enum_info.h"
#include "l10n/app_localizations.h"
#include "providers/custom_overwrite.h"
#include "providers/database_lists.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/common_theme.h"
#include "theme/material_icon.h"
#include "theme/measure.h"
#include "theme/tooltip_text.h"
#include "views/common/info_message_button.h"
#include "views/overwrite/groups/proxy_group_editor.h"
#include "views/rules/rule_selection.h"
#include "widgets/card/common_min_filled_button_theme.h"
#include "widgets/icon/common_target_icon.h"
#include "widgets/list/decoration_list_item.h"
#include "widgets/list/reorderable_list.h"
#include "widgets/material/material_button.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/scope/item_position_provider.h"
#include "widgets/scroll/common_scroll_bar.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"

namespace ostrune {

namespace {

// The colour is left to the theme in force where the text is painted: rows are made before
// they join the page, whose theme may be the dark one.
TextStyle groupRowTextStyle(TextStyle style) {
    style.color.reset();
    return style;
}

// The single row is tested first, since index 0 would otherwise count as a start with no end. With
// three rows, index 0 gives start, 1 middle and 2 end.
ItemPosition groupRowPosition(int index, int count) {
    if (count == 1)
        return ItemPosition::startAndEnd;
    if (index == 0)
        return ItemPosition::start;
    return index == count - 1 ? ItemPosition::end : ItemPosition::middle;
}

QList<ProxyGroup> groupsOfDate(const CustomOverwriteDate& date) {
    return date.proxyGroups;
}

// One group: its icon, name and type, the warning while it names something the profile no
// longer has, and the handle a drag starts from. It watches only its own validity.
class ProxyGroupItem final : public QWidget {
public:
    ProxyGroupItem(rx::Container& container, qint64 profileId, const ProxyGroup& group,
                   std::function<void()> onEdit)
        : _group(group), _onEdit(std::move(onEdit)) {
        setObjectName(QStringLiteral("ProxyGroupItem"));
        _layout = new QVBoxLayout(this);
        _layout->setContentsMargins(0, 0, 0, 0);
        // The provider is asked with the whole group, not just its id, so the validity is that of
        // the very value this row shows. A group that changes gets a new row from the page.
        rx::watch(this, container,
                  customOverwriteGroupIsValidProvider(VM2<qint64, ProxyGroup>{profileId, group}),
                  [this](bool valid) { build(valid); });
    }

private:
    // Replaces the item as a whole, because the danger mark, the warning button and the texts are
    // handed over when it is made.
    void build(bool valid) {
        setProperty("invalid", !valid);
        // deleteLater keeps the old item alive until the event loop runs again, so it is hidden at
        // once; otherwise old and new would stand in the layout together for a moment.
        if (_item) {
            _item->hide();
            _item->deleteLater();
        }
        auto* icon = new CommonTargetIcon(_group.icon.value_or(QString()));
        icon->setFixedSize(32, 32);
        auto* title = new TooltipText(
            TextElement{.data = _group.name,
                        .style = groupRowTextStyle(AppTheme::of(this).textTheme.bodyLarge),
                        .maxLines = 1});
        title->setObjectName(QStringLiteral("proxyGroupName"));
        // Ignored lets the name take the width that is left instead of asking for its full length,
        // so a long one does not widen the row.
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto* subtitle = new TooltipText(
            TextElement{.data = enumName(_group.type),
                        .style = groupRowTextStyle(AppTheme::of(this).textTheme.bodyMedium),
                        .maxLines = 1});
        subtitle->setObjectName(QStringLiteral("proxyGroupType"));
        subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        auto* trailing = new QWidget;
        auto* row = new QHBoxLayout(trailing);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(4);
        if (!valid) {
            auto* info = new InfoMessageButton(AppLocalizations().proxyGroupDetectedAbnormal());
            info->setObjectName(QStringLiteral("proxyGroupInvalidInfo"));
            row->addWidget(info);
        }
        auto* handle = new MaterialIcon(QStringLiteral("drag_handle"));
        // The page's drag callback finds the handle by this name; without a match it falls back to
        // an estimated strip.
        handle->setObjectName(QStringLiteral("dragHandle"));
        row->addWidget(handle);
        _item = new DecorationListItem(DecorationListItemProps{
            .title = title,
            .subtitle = subtitle,
            .leading = icon,
            .trailing = trailing,
            .onPressed = _onEdit,
            .isDanger = !valid,
        });
        _layout->addWidget(_item);
    }

    ProxyGroup _group;
    std::function<void()> _onEdit;
    QVBoxLayout* _layout;
    DecorationListItem* _item = nullptr;
};

}  // namespace

CustomProxyGroupsView::CustomProxyGroupsView(qint64 profileId, QWidget* parent)
    : QWidget(parent), _container(globalState().container()), _profileId(profileId) {
    setObjectName(QStringLiteral("CustomProxyGroupsView"));
    const AppLocalizations texts;
    QPointer<CustomProxyGroupsView> self(this);

    auto* body = new QWidget;
    auto* stack = new QStackedLayout(body);
    _list = new ReorderableList;
    _list->setObjectName(QStringLiteral("proxyGroupsList"));
    _list->setVerticalScrollBar(new CommonScrollBar);
    _list->setPadding(QMargins(16, 12, 16, 24));
    _rowHeight = itemHeight();
    _list->setRowHeight(_rowHeight);
    // Only the handle lifts a row: a press elsewhere opens the group.
    _list->setDragHandle([self](int row, const QRect& rowRect) {
        if (!self)
            return QRect();
        QWidget* widget = self->_list->rowWidget(row);
        auto* handle = widget ? widget->findChild<QWidget*>(QStringLiteral("dragHandle")) : nullptr;
        // Without a visible handle the zone is estimated: 40 wide, starting 56 left of the row's
        // right edge. A row whose right edge is at 400 gets 344 to 383.
        if (!handle || !handle->isVisible())
            return QRect(rowRect.right() - 56, rowRect.top(), 40, rowRect.height());
        const QPoint topLeft = handle->mapTo(self->_list->viewport(), QPoint(0, 0));
        // A finger's width around the glyph.
        return QRect(topLeft, handle->size()).adjusted(-8, -8, 8, 8);
    });
    connect(_list, &ReorderableList::reordered, this,
            [this](int from, int to) { _handleReorder(from, to); });
    _empty = new NullStatus(texts.proxyGroupEmpty(), new DataEmptyIllustration);
    _empty->setObjectName(QStringLiteral("proxyGroupsEmpty"));
    stack->addWidget(_list);
    stack->addWidget(_empty);

    auto* add = new MaterialButton(ButtonKind::filled, texts.add());
    add->setObjectName(QStringLiteral("proxyGroupsAdd"));
    connect(add, &QAbstractButton::clicked, this, [this] { _handleAdd(); });
    auto* gap = new QWidget;
    gap->setFixedWidth(8);

    CommonScaffold view;
    view.title = texts.proxyGroup();
    view.body = body;
    view.actions = {new CommonMinFilledButtonTheme(add), gap};
    _scaffold = new CommonScaffoldState(view);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

    const auto groups = customOverwriteDateProvider(_profileId).select(&groupsOfDate);
    rx::listen(this, _container, groups,
               [this](const QList<ProxyGroup>& next) { setGroups(next); });
    _groups = _container.read(groups);
    rebuildRows();
}

int CustomProxyGroupsView::itemHeight() {
    Measure& measure = currentMeasure();
    return static_cast<int>(std::ceil(measure.bodyLargeHeight() + measure.bodyMediumHeight() + 16));
}

void CustomProxyGroupsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The result of dependOn is kept, so the page registers once, and a show at which that did not
    // succeed is followed by another try at the next one.
    if (_themeFollowed)
        return;
    // The text scale comes down with the theme: rows take the new height at once.
    _themeFollowed = AppTheme::dependOn(this, [this] {
        if (itemHeight() != _rowHeight) {
            _rowHeight = itemHeight();
            _list->setRowHeight(_rowHeight);
        }
        // Needed even at an unchanged height: rows read their text styles from the theme when they
        // are built.
        rebuildRows();
    });
    // The constructor measured before the page was shown, perhaps at another text scale; rows made
    // for that height are made again.
    if (itemHeight() != _rowHeight) {
        _rowHeight = itemHeight();
        _list->setRowHeight(_rowHeight);
        rebuildRows();
    }
}

// An equal list is dropped, so a notice that changes no group leaves the rows and their validity
// watches as they are.
void CustomProxyGroupsView::setGroups(const QList<ProxyGroup>& groups) {
    if (groups == _groups)
        return;
    _groups = groups;
    rebuildRows();
}

void CustomProxyGroupsView::rebuildRows() {
    // The stack is reached as the layout of the list's parent. The cast is unchecked, so the list
    // must stay directly in that stacked layout; a wrapper around it would break this.
    auto* stack = static_cast<QStackedLayout*>(_list->parentWidget()->layout());
    stack->setCurrentWidget(_groups.isEmpty() ? static_cast<QWidget*>(_empty) : _list);
    QPointer<CustomProxyGroupsView> self(this);
    _list->setRows(static_cast<int>(_groups.size()), [self](int index) -> QWidget* {
        return self ? self->buildRow(index) : new QWidget;
    });
}

QWidget* CustomProxyGroupsView::buildRow(int index) {
    // Copied into the click handler, so a press opens the group this row shows even if the index
    // has come to mean another one.
    const ProxyGroup group = _groups.at(index);
    QPointer<CustomProxyGroupsView> self(this);
    auto* row = new ProxyGroupItem(_container, _profileId, group, [self, group] {
        if (self)
            self->_handleEditProxyGroup(group);
    });
    row->setProperty("groupId", group.id);
    // The position depends on the count as well as the index: when a third group is added, the
    // second row turns from end into middle.
    ItemPositionProvider::provide(row, groupRowPosition(index, static_cast<int>(_groups.size())));
    return row;
}

void CustomProxyGroupsView::_handleAdd() {
    ProxyGroup group;
    // Never stored: the save gives it an id.
    group.id = -1;
    group.name = QString();
    group.type = GroupType::Selector;
    // Not awaited: the editor stores through the list, which this page follows.
    showProxyGroupEditor(this, _profileId, group);
}

void CustomProxyGroupsView::_handleEditProxyGroup(const ProxyGroup& group) {
    showProxyGroupEditor(this, _profileId, group);
}

void CustomProxyGroupsView::_handleReorder(int oldIndex, int newIndex) {
    // The indexes go on just as the list gives them. _groups is not touched here, as the new order
    // arrives through the listener.
    runRuleOperation(QStringLiteral("CustomProxyGroupsView.order"), [this, oldIndex, newIndex] {
        _container.read(proxyGroupsProvider(_profileId).notifier())->order(oldIndex, newIndex);
    });
}

}  // namespace ostrune
