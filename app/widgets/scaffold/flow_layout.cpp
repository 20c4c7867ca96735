/*
 * Wraps items into rows with one routine, arrange, that both measures and places them.
 * heightForWidth runs it without touching the items and setGeometry runs it again to place them,
 * so the promised height and the real one come from the same arithmetic. Items in _items belong to
 * the layout until takeAt hands them to its caller.
 */
#include "widgets/scaffold/flow_layout.h"

#include <QWidget>
#include <algorithm>

namespace ostrune {

FlowLayout::FlowLayout(int spacing, int runSpacing, QWidget* parent)
    : QLayout(parent), _runSpacing(runSpacing) {
    setSpacing(spacing);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    _items.append(item);
}

int FlowLayout::count() const {
    return static_cast<int>(_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < _items.size() ? _items[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= _items.size())
        return nullptr;
    return _items.takeAt(index);
}

int FlowLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::sizeHint() const {
    return minimumSize();
}

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest item; the height comes from heightForWidth.
    QSize size;
    for (const QLayoutItem* item : _items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    bool rowEmpty = true;
    for (QLayoutItem* item : _items) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1. In an area 100 wide with spacing 8,
        // items of 46 and 46 end at exactly 100 and share a row; a second one of 47 would wrap.
        // rowEmpty keeps a too wide first item from leaving a blank row above it.
        if (!rowEmpty && x + size.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + _runSpacing;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + spacing();
        rowHeight = std::max(rowHeight, size.height());
        rowEmpty = false;
    }
    if (rowEmpty)
        return m.top() + m.bottom();
    // y is in rect's coordinates, so rect.y() comes off to leave a plain height.
    return y + rowHeight - rect.y() + m.bottom();
}

}  // namespace ostrune
