/*
 * Offers the cards that can still be added, as a grid of inert cards with a plus button each. The
 * page writes the list into AddableItems, whose signal makes an open sheet rebuild its grid. A
 * press on a plus only hands the card's value to the callback; the entry stays until a list
 * without it is set.
 */
#include "views/dashboard/add_widgets_sheet.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "enum/enum_ext.h"
#include "views/dashboard/dashboard_cards.h"
#include "widgets/common/activate_box.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/grid_item.h"
#include "widgets/material/icon_button.h"

namespace ostrune {

void AddableItems::set(QList<DashboardWidget> value) {
    // An equal list emits nothing, so the sheet keeps its entries instead of making them again.
    if (value == _value)
        return;
    _value = std::move(value);
    emit changed();
}

_AddedContainer::_AddedContainer(QWidget* card, std::function<void()> onAdd, QWidget* parent)
    : QWidget(parent) {
    _card = new ActivateBox(card, false, this);
    auto* button = new IconButton(IconButtonKind::filled, QStringLiteral("add"), this);
    button->setObjectName(QStringLiteral("addButton"));
    button->setIconSize(20);
    button->setPadding(2, 2);
    button->setFixedSize(kButtonSize, kButtonSize);
    connect(button, &QAbstractButton::clicked, this, [onAdd = std::move(onAdd)] {
        if (onAdd)
            onAdd();
    });
    _button = button;
    setMinimumWidth(1);
    setFixedHeight(card->sizeHint().height() + kOverhang);
    // A minimum height set on the card, as DashboardCard does with its fixed height, wins over the
    // size hint: 100 gives an entry 108 high.
    if (card->minimumHeight() > 0)
        setFixedHeight(card->minimumHeight() + kOverhang);
}

void _AddedContainer::resizeEvent(QResizeEvent*) {
    // With a width of 200 the card spans 0 to 192 and starts at y 8, while the button covers x 176
    // to 200 and y 0 to 24.
    _card->setGeometry(0, kOverhang, width() - kOverhang, height() - kOverhang);
    _button->setGeometry(width() - kButtonSize, 0, kButtonSize, kButtonSize);
    _button->raise();
}

_AddDashboardWidgetModal::_AddDashboardWidgetModal(AddableItems* items,
                                                   std::function<void(DashboardWidget)> onAdd,
                                                   QWidget* parent)
    : QWidget(parent), _items(items), _onAdd(std::move(onAdd)) {
    setObjectName(QStringLiteral("addDashboardWidgets"));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    _content = new QWidget;
    _content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(_content);
    outer->setContentsMargins(16, 16, 16, 16);
    auto* gridBox = new QWidget;
    _grid = new Grid(gridBox, 8, 16, 16);
    outer->addWidget(gridBox);
    outer->addStretch(1);
    scroll->setWidget(_content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    if (items) {
        connect(items, &AddableItems::changed, this, [this] {
            if (_items)
                rebuild(_items->value());
        });
        rebuild(items->value());
    }
}

_AddedContainer* _AddDashboardWidgetModal::entryOf(DashboardWidget widget) const {
    const qsizetype index = _shown.indexOf(widget);
    // Entries are stored in the order of the shown list, so one index serves both; a card not on
    // offer gives null.
    return index < 0 ? nullptr : _entries.value(index);
}

void _AddDashboardWidgetModal::rebuild(const QList<DashboardWidget>& widgets) {
    if (widgets == _shown)
        return;
    while (QLayoutItem* item = _grid->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so an entry is not destroyed while its own button
            // is still handling a click; hiding takes it out of view meanwhile.
            widget->hide();
            widget->deleteLater();
        }
        // The taken layout item does not own its widget, so the two are freed separately.
        delete item;
    }
    _shown = widgets;
    _entries.clear();
    for (DashboardWidget widget : widgets) {
        auto* entry = new _AddedContainer(buildDashboardCard(widget), [this, widget] {
            if (_onAdd)
                _onAdd(widget);
        });
        entry->setObjectName(enumName(widget));
        _entries << entry;
        _grid->addWidget(new GridItem(entry, gridItem(widget).crossAxisCellCount));
    }
}

}  // namespace ostrune
