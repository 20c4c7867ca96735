/*
 * Assembles lists of ready-made widgets into titled groups, in three styles, and wraps rows in a
 * padded scrolling list. The first style returns loose widgets for the caller's own column; the
 * other two return one widget holding a header above an inner column of items. Both columns come
 * from the same layout helper, and adding an item to one reparents it, so an item can belong to
 * only one section.
 */
#include "widgets/list/sections.h"

#include <QPainterPath>
#include <QVBoxLayout>
#include <memory>

#include "enum/enum.h"
#include "theme/num_ext_scale.h"
#include "theme/rounded_superellipse.h"
#include "widgets/card/common_card.h"
#include "widgets/list/lazy_list_view.h"
#include "widgets/list/list_header.h"
#include "widgets/material/divider.h"
#include "widgets/scope/item_position_provider.h"

namespace ostrune {

namespace {

// Constructing the layout with the widget installs it there and gives the widget ownership.
// Margins are zeroed because Qt otherwise takes them from the style, which would inset each nested
// column further.
QVBoxLayout* sectionColumn(QWidget* widget, int spacing = 0) {
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// A card of radius 4 cut by the rounded corners of 18 of the group it starts or ends; the shape
// of the last size asked for is kept, as cards ask on every paint.
std::function<QPainterPath(const QRectF&)> groupEndShape(bool first, bool last) {
    struct Kept {
        QRectF rect;
        QPainterPath path;
    };
    // A std::function must be copyable, so the cache sits behind a shared pointer: copies of the
    // shape share one kept path.
    auto kept = std::make_shared<Kept>();
    return [first, last, kept](const QRectF& rect) {
        // The empty check forces a build on the first call, even when the rect asked for equals
        // the default one.
        if (rect != kept->rect || kept->path.isEmpty()) {
            constexpr double kGroupRadius = 18;
            // A side that doesn't end the group is pushed 36 past the card, taking its rounded
            // corners out of reach. For a first card 50 high, the group rect runs from 0 to 86 and
            // its lower arcs begin at 68, so only the top corners are cut.
            const double reach = 2 * kGroupRadius;
            QPainterPath group;
            group.addRoundedRect(rect.adjusted(0, first ? 0 : -reach, 0, last ? 0 : reach),
                                 kGroupRadius, kGroupRadius);
            kept->rect = rect;
            kept->path = roundedSuperellipse(rect, 4).intersected(group);
        }
        return kept->path;
    };
}

}  // namespace

QList<QWidget*> generateSection(const QList<QWidget*>& items, bool isFirst,
                                std::optional<QString> title) {
    QList<QWidget*> out;
    if (items.isEmpty())
        return out;
    if (title) {
        QMarginsF padding = listHeaderPadding();
        if (isFirst)
            padding.setTop(NumExt::ap(8));
        out.append(new ListHeader(*title, std::nullopt, {}, padding));
    }
    for (qsizetype i = 0; i < items.size(); ++i) {
        // Dividers go before every item but the first: three items give five widgets, plus the
        // header if titled.
        if (i > 0)
            out.append(new Divider(0));
        out.append(items[i]);
    }
    return out;
}

QWidget* generateSectionV2(const QList<QWidget*>& items, const QString& title) {
    auto* section = new QWidget;
    QVBoxLayout* column = sectionColumn(section);
    if (!items.isEmpty())
        column->addWidget(new ListHeader(title));
    auto* group = new QWidget;
    // A transparent gap of 2 between neighbours.
    QVBoxLayout* inner = sectionColumn(group, 2);
    for (qsizetype i = 0; i < items.size(); ++i) {
        CommonCardOptions options{
            .isSelected = false, .isDanger = false, .enterAnimation = false, .radius = 4};
        // The group's corners of 18 are cut from its first and last cards: each paints them
        // itself, smoothly, and keeps its content inside.
        const bool first = i == 0;
        // A single item is both first and last, so all four of its corners are cut.
        const bool last = i == items.size() - 1;
        if (first || last)
            options.shape = groupEndShape(first, last);
        inner->addWidget(new CommonCard(CommonCardType::filled, items[i], std::move(options)));
    }
    column->addWidget(group);
    return section;
}

QWidget* generateSectionV3(const QList<QWidget*>& items, const QString& title) {
    auto* section = new QWidget;
    QVBoxLayout* column = sectionColumn(section);
    if (!items.isEmpty())
        column->addWidget(new ListHeader(title));
    auto* group = new QWidget;
    QVBoxLayout* inner = sectionColumn(group);
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The single-item case must be tested first, since index 0 would otherwise match start
        // alone. Middle items leave this unset.
        std::optional<ItemPosition> position;
        if (items.size() == 1)
            position = ItemPosition::startAndEnd;
        else if (i == 0)
            position = ItemPosition::start;
        else if (i == items.size() - 1)
            position = ItemPosition::end;
        if (!position) {
            inner->addWidget(items[i]);
            continue;
        }
        // The wrapper's column has no margins or spacing, so wrapped items line up with the bare
        // middle ones.
        auto* scope = new QWidget;
        ItemPositionProvider::provide(scope, *position);
        sectionColumn(scope)->addWidget(items[i]);
        inner->addWidget(scope);
    }
    column->addWidget(group);
    return section;
}

LazyListView* generateListView(qsizetype count, std::function<QWidget*(qsizetype index)> builder) {
    auto* list = new LazyListView;
    list->setPadding(QMargins(0, 0, 0, 16));
    list->setRows(count, std::move(builder));
    return list;
}

LazyListView* generateListView(const QList<QWidget*>& items) {
    auto* list = new LazyListView;
    list->setPadding(QMargins(0, 0, 0, 16));
    list->setViews(items);
    return list;
}

}  // namespace ostrune
