/*
 * Wraps one child in a margin-free layout, so the child fills the item, and carries the spans that
 * the surrounding Grid reads on each pass.
 */
#include "widgets/grid/grid_item.h"

#include <QVBoxLayout>

#include "widgets/grid/grid.h"

namespace ostrune {

namespace {

QVBoxLayout* gridItemFrame(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

}  // namespace

GridItem::GridItem(QWidget* child, int crossAxisCellCount, std::optional<int> mainAxisCellCount,
                   QWidget* parent)
    : QWidget(parent),
      _child(child),
      _crossAxisCellCount(crossAxisCellCount),
      _mainAxisCellCount(mainAxisCellCount) {
    auto* layout = gridItemFrame(this);
    if (_child)
        layout->addWidget(_child);
}

void GridItem::setCellCounts(int crossAxisCellCount, std::optional<int> mainAxisCellCount) {
    if (crossAxisCellCount == _crossAxisCellCount && mainAxisCellCount == _mainAxisCellCount)
        return;
    _crossAxisCellCount = crossAxisCellCount;
    _mainAxisCellCount = mainAxisCellCount;
    if (QWidget* parent = parentWidget()) {
        // The Grid has a cached height that rests on the old spans and must be dropped. Nothing
        // happens unless the parent's own layout is a Grid.
        if (auto* grid = qobject_cast<Grid*>(parent->layout()))
            grid->invalidate();
    }
}

GridItem* GridItem::wrap(const std::function<QWidget*(QWidget* child)>& builder) {
    QWidget* old = _child;
    // The old child, which may be null, leaves this layout but keeps this item as its parent until
    // the builder places it elsewhere.
    if (old)
        layout()->removeWidget(old);
    _child = nullptr;
    return new GridItem(builder(old), _crossAxisCellCount, _mainAxisCellCount);
}

}  // namespace ostrune
