#include "widgets/list/sections.h"

#include <QVBoxLayout>

#include "enum/enum.h"
#include "theme/num_ext_scale.h"
#include "widgets/card/common_card.h"
#include "widgets/clip/anti_aliased_clip.h"
#include "widgets/list/lazy_list_view.h"
#include "widgets/list/list_header.h"
#include "widgets/material/divider.h"
#include "widgets/scope/item_position_provider.h"

namespace ostrune {

namespace {

QVBoxLayout* sectionColumn(QWidget* widget, int spacing = 0) {
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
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
    // The corners of the group are cut from its cards, smoothly.
    AntiAliasedClip::apply(group, AntiAliasedClip::roundedRect(18));
    // A transparent gap of 2 between neighbours.
    QVBoxLayout* inner = sectionColumn(group, 2);
    for (QWidget* item : items) {
        inner->addWidget(new CommonCard(
            CommonCardType::filled, item,
            CommonCardOptions{
                .isSelected = false, .isDanger = false, .enterAnimation = false, .radius = 4}));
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
