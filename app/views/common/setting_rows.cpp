#include "views/common/setting_rows.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include "theme/material_icon.h"
#include "widgets/list/list_item.h"
#include "widgets/list/sections.h"

namespace ostrune {

SettingRow::SettingRow(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
}

void SettingRow::setItem(ListItem* item) {
    // The tile a press just focused keeps the focus through its rebuild; hiding the old one would
    // hand it to the next row, which would then show it as if chosen.
    QWidget* focus = QApplication::focusWidget();
    const bool focused = _item && focus && (focus == _item || _item->isAncestorOf(focus));
    if (_item) {
        _item->hide();
        _item->deleteLater();
    }
    _item = item;
    _item->setParent(this);
    _item->setGeometry(rect());
    // A child added to a shown row stays hidden until shown; one added before the row is shown
    // shows with it.
    if (isVisible())
        _item->show();
    updateGeometry();
    if (focused && _item->tile())
        _item->tile()->setFocus(Qt::OtherFocusReason);
}

QSize SettingRow::sizeHint() const {
    return _item ? _item->sizeHint() : QSize(0, 0);
}

QSize SettingRow::minimumSizeHint() const {
    return _item ? _item->minimumSizeHint() : QSize(0, 0);
}

bool SettingRow::hasHeightForWidth() const {
    return _item && _item->hasHeightForWidth();
}

int SettingRow::heightForWidth(int width) const {
    return _item ? _item->heightForWidth(width) : 0;
}

bool SettingRow::event(QEvent* event) {
    // The tile asks for another size: the list above measures the row again.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void SettingRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_item)
        _item->setGeometry(rect());
}

void SettingRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The tile's texts come from the catalogue of the moment it was built.
    if (event->type() == QEvent::LanguageChange && _rebuild)
        _rebuild();
}

ListItemProps rowProps(const RowTexts& texts) {
    return ListItemProps{.leading = texts.icon.isEmpty() ? nullptr : rowIcon(texts.icon),
                         .title = rowText(texts.title ? texts.title() : QString()),
                         .subtitle = texts.subtitle ? rowText(texts.subtitle()) : nullptr};
}

LazyListView* settingsListView(QList<QWidget*> items, int extra) {
    // Rows keep their own heights in the list; the end is only room to scroll past.
    if (extra > 0) {
        auto* end = new QWidget;
        end->setObjectName(QStringLiteral("listEnd"));
        end->setFixedHeight(extra);
        items.append(end);
    }
    return generateListView(items);
}

QLabel* rowText(const QString& text) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

MaterialIcon* rowIcon(const QString& name) {
    return new MaterialIcon(name);
}

}  // namespace ostrune
