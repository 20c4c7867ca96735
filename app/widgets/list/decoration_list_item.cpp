/*
 * Builds list rows as tiles on filled cards: a plain row and two kinds with a check box. The plain
 * row keeps its tile and divider in one content widget and moves that to a new card whenever its
 * place in the group or its drag state changes, as the card is given its shape and press callback
 * on creation. Showing the row and a notice from its scope both lead to refresh, which rebuilds
 * only on a change. The check-box rows take their selection once, at construction.
 */
#include "widgets/list/decoration_list_item.h"

#include <QLabel>
#include <QVBoxLayout>

#include "theme/common_theme.h"
#include "theme/measure.h"
#include "widgets/card/common_card.h"
#include "widgets/dialog/common_check_box.h"
#include "widgets/list/list_tile.h"
#include "widgets/material/divider.h"
#include "widgets/scope/item_position_provider.h"
#include "widgets/scope/proxy_decorator_provider.h"

namespace ostrune {

namespace {

// An empty position equals no enumerator, so a row outside any group gets square corners here and
// in roundsBottom.
bool roundsTop(std::optional<ItemPosition> p) {
    return p == ItemPosition::start || p == ItemPosition::startAndEnd;
}

bool roundsBottom(std::optional<ItemPosition> p) {
    return p == ItemPosition::end || p == ItemPosition::startAndEnd;
}

}  // namespace

DecorationListItem::DecorationListItem(DecorationListItemProps props, QWidget* parent)
    : QWidget(parent), _props(std::move(props)), _content(new QWidget) {
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _tile = new ListTile(ListTileProps{
        .leading = _props.leading,
        .title = _props.title,
        .subtitle = _props.subtitle,
        .trailing = _props.trailing,
        .contentPadding = _props.contentPadding,
        .horizontalTitleGap = _props.horizontalTitleGap,
        .minVerticalPadding = _props.minVerticalPadding,
        .minHeight = kMinHeight,
    });
    // The tile takes the spare height, which keeps the divider at the bottom edge.
    column->addWidget(_tile, 1);
    _divider = new Divider(0);
    _divider->setIndent(kDividerIndent, kDividerIndent);
    column->addWidget(_divider);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Builds with no position and no drag, so card() is valid before the row is first shown.
    build();
}

QPainterPath DecorationListItem::shapeFor(const QRectF& rect, std::optional<ItemPosition> position,
                                          bool dragged) {
    QPainterPath path;
    if (dragged) {
        path.addRect(rect);
        return path;
    }
    const double top = roundsTop(position) ? kRadius : 0;
    const double bottom = roundsBottom(position) ? kRadius : 0;
    // Each radius is held to half the width and half the height so that the arcs cannot overlap: a
    // 300 × 40 row asks for 24 and gets 20, while 300 × 54 keeps 24.
    const double rt = std::min({top, rect.width() / 2, rect.height() / 2});
    const double rb = std::min({bottom, rect.width() / 2, rect.height() / 2});
    // The outline runs clockwise from the left edge. arcTo counts angles counter-clockwise from
    // three o'clock, so a start of 180 with a sweep of -90 leads from the left side to the top.
    path.moveTo(rect.left(), rect.top() + rt);
    if (rt > 0)
        path.arcTo(QRectF(rect.left(), rect.top(), 2 * rt, 2 * rt), 180, -90);
    path.lineTo(rect.right() - rt, rect.top());
    if (rt > 0)
        path.arcTo(QRectF(rect.right() - 2 * rt, rect.top(), 2 * rt, 2 * rt), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - rb);
    if (rb > 0)
        path.arcTo(QRectF(rect.right() - 2 * rb, rect.bottom() - 2 * rb, 2 * rb, 2 * rb), 0, -90);
    path.lineTo(rect.left() + rb, rect.bottom());
    if (rb > 0)
        path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * rb, 2 * rb, 2 * rb), 270, -90);
    path.closeSubpath();
    return path;
}

bool DecorationListItem::hasDivider() const {
    return !_props.isDanger && !_dragged && !roundsBottom(_position);
}

void DecorationListItem::refresh() {
    const std::optional<ItemPosition> position = ItemPositionProvider::of(this);
    const bool dragged = ProxyDecoratorProvider::of(this);
    if (_built && position == _position && dragged == _dragged)
        return;
    // Both are stored before build(), which reads them for the divider and the card.
    _position = position;
    _dragged = dragged;
    build();
}

void DecorationListItem::build() {
    _built = true;
    if (_card) {
        // The content moves to the new card; the old one goes without it.
        _content->setParent(nullptr);
        delete _card;
    }
    _divider->setVisible(hasDivider());
    // Local copies let the shape callback hold its own values instead of reaching back into the
    // row.
    const std::optional<ItemPosition> position = _position;
    const bool dragged = _dragged;
    _card = new CommonCard(
        CommonCardType::filled, _content,
        CommonCardOptions{.onPressed = dragged ? std::function<void()>() : _props.onPressed,
                          .isSelected = _props.isSelected.value_or(false),
                          .isDanger = _props.isDanger,
                          .enterAnimation = false,
                          .padding = QMargins(),
                          .shape = [position, dragged](const QRectF& rect) {
                              return shapeFor(rect, position, dragged);
                          }});
    layout()->addWidget(_card);
}

void DecorationListItem::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The constructor may run before the row sits under its provider, so the position is looked up
    // on each show.
    refresh();
    if (_listening)
        return;
    // Keeps later shows from subscribing again.
    _listening = true;
    ItemPositionProvider::dependOn(this, this, [this] { refresh(); });
}

SelectedDecorationListItem::SelectedDecorationListItem(SelectedDecorationListItemProps props,
                                                       QWidget* parent)
    : QWidget(parent) {
    auto onSelected = props.onSelected;
    const bool selected = props.isSelected;
    _checkBox = new CommonCheckBox(selected, [onSelected](std::optional<bool> value) {
        if (onSelected)
            onSelected(value.value_or(false));
    });
    std::function<void()> onPressed;
    if (props.isSelecting) {
        // The new value comes from the selection given at construction: a row built as selected
        // reports false on every press until a row built with the new state replaces it.
        onPressed = [onSelected, selected] {
            if (onSelected)
                onSelected(!selected);
        };
    } else {
        onPressed = props.onPressed;
    }
    _item = new DecorationListItem(DecorationListItemProps{
        .title = props.title,
        .subtitle = props.subtitle,
        .trailing = _checkBox,
        .isSelected = selected,
        .horizontalTitleGap = props.horizontalTitleGap,
        .contentPadding = QMargins(16, 0, 0, 0),
        .onPressed = std::move(onPressed),
        .minVerticalPadding = props.minVerticalPadding.value_or(6),
        .isDanger = props.isDanger,
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_item);
}

CommonSelectedListItem::CommonSelectedListItem(bool isSelected, QWidget* title,
                                               std::function<void(bool)> onSelected,
                                               std::function<void()> onPressed, QWidget* parent)
    : QWidget(parent) {
    // An empty value from the box counts as not selected.
    _checkBox = new CommonCheckBox(isSelected, [onSelected](std::optional<bool> value) {
        if (onSelected)
            onSelected(value.value_or(false));
    });
    _checkBox->setFixedSize(24, 24);
    // The minimum height follows the text size: a body text height of 20 gives 52.
    auto* tile = new ListTile(ListTileProps{
        .title = title,
        .trailing = _checkBox,
        .contentPadding = QMargins(16, 0, 16, 0),
        .minVerticalPadding = 12,
        .minHeight = qRound(currentMeasure().bodyMediumHeight() + 32),
    });
    // A press on the card runs onPressed whatever the selection; onSelected is called from the box
    // alone.
    _card = new CommonCard(
        CommonCardType::filled, tile,
        CommonCardOptions{
            .onPressed = std::move(onPressed), .isSelected = isSelected, .radius = 18});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 4, 16, 4);
    layout->addWidget(_card);
}

}  // namespace ostrune
