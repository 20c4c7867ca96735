#pragma once

#include <QList>
#include <QScrollBar>
#include <algorithm>
#include <optional>

#include "widgets/list/lazy_list_view.h"

namespace ostrune {

// How many of the oldest entries of before are gone from after, when after continues before
// (a bounded list adds at its newest end and drops at its oldest); none otherwise. Both lists
// run oldest first.
template <typename T>
std::optional<qsizetype> droppedFromOldest(const QList<T>& before, const QList<T>& after) {
    for (qsizetype dropped = 0; dropped <= before.size(); ++dropped) {
        const qsizetype kept = before.size() - dropped;
        if (kept > after.size())
            continue;
        if (kept == 0)
            return dropped;
        if (!(before[dropped] == after[0]) || !(before.back() == after[kept - 1]))
            continue;
        if (std::equal(before.begin() + dropped, before.end(), after.begin()))
            return dropped;
    }
    return std::nullopt;
}

// The first row of the list in view and where its top lies; row -1 when none.
struct RowInView {
    qsizetype row = -1;
    int top = 0;
};

inline RowInView firstRowInView(const LazyListView* list) {
    for (qsizetype i = 0; i < list->rowCount(); ++i) {
        const QRect rect = list->rowRect(i);
        if (rect.bottom() >= 0)
            return {i, rect.top()};
    }
    return {};
}

// After the rows of a newest-first list changed from before to after, scrolls so that the row
// that was at anchor lies where it lay, when after continues before; else leaves the list be.
template <typename T>
void keepRowsInView(LazyListView* list, const QList<T>& before, const QList<T>& after,
                    RowInView anchor) {
    if (anchor.row < 0)
        return;
    // Positions counted from the oldest end, where the list drops entries.
    const QList<T> oldest(before.rbegin(), before.rend());
    const QList<T> newest(after.rbegin(), after.rend());
    const std::optional<qsizetype> dropped = droppedFromOldest(oldest, newest);
    if (!dropped)
        return;
    const qsizetype fromOldest = before.size() - 1 - anchor.row - *dropped;
    if (fromOldest < 0)
        return;
    const qsizetype row = after.size() - 1 - fromOldest;
    QScrollBar* bar = list->verticalScrollBar();
    bar->setValue(bar->value() + list->rowRect(row).top() - anchor.top);
}

}  // namespace ostrune
