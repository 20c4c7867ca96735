#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "widgets/list/lazy_list_view.h"

class QWidget;

namespace ostrune {

// A section to spread into a column: a header when there are items and a title (its top 8,
// scaled, when isFirst), then the items with a divider between each two. No items: nothing at
// all, not even the header.
QList<QWidget*> generateSection(const QList<QWidget*>& items, bool isFirst = false,
                                std::optional<QString> title = {});

// A column: the header (only with items), then the items on flat cards of radius 4, 2 apart,
// inside a column rounded at 18. Without items the (empty) inner column is still there.
QWidget* generateSectionV2(const QList<QWidget*>& items, const QString& title);

// A column: the header (only with items), then the items each told its place in the group; the
// first and last (or a single one) are wrapped in an ItemPositionProvider, the others are not.
QWidget* generateSectionV3(const QList<QWidget*>& items, const QString& title);

// A vertical scrolling list of count rows with 16 below the last; each row is built by builder
// as it comes near the view and deleted once it is far out of it.
LazyListView* generateListView(qsizetype count, std::function<QWidget*(qsizetype index)> builder);
// The same list over views that exist already: each is laid out and shown only near the view.
LazyListView* generateListView(const QList<QWidget*>& items);

}  // namespace ostrune
