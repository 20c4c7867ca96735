#pragma once

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>

namespace ostrune {

// Brings the built row that holds the focus into view, as a scroll area does when the focus
// moves. built maps row indexes to their widgets; rowRect gives a row's place in the viewport.
template <class Built, class RowRect>
void bringFocusedRowIntoView(QAbstractScrollArea* area, const Built& built, RowRect rowRect) {
    const QWidget* focus = QApplication::focusWidget();
    for (const auto& [index, widget] : built) {
        if (!widget || !widget->isAncestorOf(focus))
            continue;
        const QRect rect = rowRect(index);
        QScrollBar* bar = area->verticalScrollBar();
        const int height = area->viewport()->height();
        if (rect.top() < 0)
            bar->setValue(bar->value() + rect.top());
        else if (rect.bottom() >= height)
            bar->setValue(bar->value() + rect.bottom() + 1 - height);
        return;
    }
}

}  // namespace ostrune
