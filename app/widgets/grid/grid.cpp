/*
 * Lays children out in equal columns by filling up from the lowest free level. computeSize goes
 * through the children in order, asks getOrigin for a place, and raises the tops of the columns
 * the child covers; heightForWidth, sizeHint and setGeometry rest on that pass. _items and _given
 * run side by side by index and must be changed together. A change that affects heights has to go
 * through invalidate, as the height for the last asked width is cached.
 */
#include "widgets/grid/grid.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

#include "widgets/grid/grid_item.h"

namespace ostrune {

QString GridParentData::toString() const {
    const auto text = [](const std::optional<int>& v) {
        return v ? QString::number(*v) : QStringLiteral("null");
    };
    return QStringLiteral("crossAxisCellCount=%1; mainAxisCellCount=%2;")
        .arg(text(crossAxisCellCount), text(mainAxisCellCount));
}

Grid::Grid(QWidget* parent, int crossAxisCount, double mainAxisSpacing, double crossAxisSpacing)
    : QLayout(parent),
      _crossAxisCount(std::max(1, crossAxisCount)),
      _mainAxisSpacing(mainAxisSpacing),
      _crossAxisSpacing(crossAxisSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

Grid::~Grid() {
    // The layout owns its items but not the widgets in them: deleting a QWidgetItem leaves its
    // widget alive.
    for (QLayoutItem* item : _items)
        delete item;
}

void Grid::addWidget(QWidget* widget) {
    addChildWidget(widget);
    addItem(new QWidgetItem(widget));
    // Later children lie above earlier ones, so a point hits the last child there first.
    widget->raise();
}

void Grid::addWidget(QWidget* widget, GridParentData data) {
    addWidget(widget);
    // addItem has just appended an empty record for this child, so the last one is its own.
    _given.back() = data;
}

void Grid::setCrossAxisCount(int count) {
    count = std::max(1, count);
    if (count == _crossAxisCount)
        return;
    _crossAxisCount = count;
    relayout();
}

void Grid::setMainAxisSpacing(double spacing) {
    if (spacing == _mainAxisSpacing)
        return;
    _mainAxisSpacing = spacing;
    relayout();
}

void Grid::setCrossAxisSpacing(double spacing) {
    if (spacing == _crossAxisSpacing)
        return;
    _crossAxisSpacing = spacing;
    relayout();
}

// The parent is told first so that its own size can be asked again, and activate then places the
// children at once rather than on the next layout event.
void Grid::relayout() {
    invalidate();
    if (QWidget* parent = parentWidget())
        parent->updateGeometry();
    activate();
}

GridParentData Grid::parentDataAt(int index) const {
    if (index < 0 || index >= count())
        return {};
    GridParentData data = _given[static_cast<size_t>(index)];
    // A GridItem's current spans win over those given with addWidget, so a later change to them is
    // seen on the next pass.
    if (auto* item = qobject_cast<GridItem*>(_items[static_cast<size_t>(index)]->widget())) {
        data.crossAxisCellCount = item->crossAxisCellCount();
        data.mainAxisCellCount = item->mainAxisCellCount();
    }
    return data;
}

// Tries each column's top as a level and looks for span adjacent columns that are free from there
// on. With tops 0, 100, 50 and a span of 2, levels 0 and 50 are blocked by the middle column, so
// the child goes to column 0 at 100.
GridOrigin Grid::getOrigin(const std::vector<double>& columnTops, int span) {
    const int columns = static_cast<int>(columnTops.size());
    GridOrigin best{0, std::numeric_limits<double>::infinity()};
    for (int i = 0; i < columns; ++i) {
        const double level = columnTops[static_cast<size_t>(i)];
        if (level > best.mainAxisOffset || std::abs(level - best.mainAxisOffset) < kTolerance)
            continue;
        int runStart = 0;
        int run = 0;
        for (int j = 0; j < columns; ++j) {
            if (run >= span || columns - j < span - run)
                break;
            if (columnTops[static_cast<size_t>(j)] - level >= kTolerance) {
                runStart = j + 1;
                run = 0;
            } else {
                ++run;
            }
        }
        if (run >= span)
            best = {runStart, level};
    }
    return best;
}

Grid::Placement Grid::computeSize(double width) const {
    Placement placement;
    // One stride is a column and the gap after it: width 320 with 3 columns and a spacing of 10
    // gives 110, so a child of span 2 is 2 * 110 - 10 = 210 wide.
    const double stride = (width + _crossAxisSpacing) / _crossAxisCount;
    std::vector<double> tops(static_cast<size_t>(_crossAxisCount), 0.0);
    for (int index = 0; index < count(); ++index) {
        QLayoutItem* item = _items[static_cast<size_t>(index)];
        const GridParentData data = parentDataAt(index);
        // A span wider than the grid is cut to the column count; otherwise getOrigin would find no
        // run and return an infinite offset.
        const int span = std::clamp(data.crossAxisCellCount.value_or(1), 1, _crossAxisCount);
        const double childWidth = span * stride - _crossAxisSpacing;
        double childHeight = 0;
        if (data.mainAxisCellCount) {
            childHeight = *data.mainAxisCellCount * stride - _mainAxisSpacing;
        } else if (item->isEmpty()) {
            childHeight = 0;
        } else {
            const int w = static_cast<int>(std::round(childWidth));
            childHeight =
                item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
        }
        childHeight = std::max(0.0, childHeight);
        const GridOrigin origin = getOrigin(tops, span);
        placement.rects.append(
            QRectF(origin.crossAxisIndex * stride, origin.mainAxisOffset, childWidth, childHeight));
        const double next = origin.mainAxisOffset + childHeight + _mainAxisSpacing;
        for (int c = origin.crossAxisIndex; c < origin.crossAxisIndex + span; ++c)
            tops[static_cast<size_t>(c)] = next;
    }
    const double highest = *std::max_element(tops.begin(), tops.end());
    // Each top includes the spacing below its last child; the lowest child needs none.
    placement.wantedHeight = highest - _mainAxisSpacing;
    return placement;
}

void Grid::addItem(QLayoutItem* item) {
    _items.push_back(item);
    _given.emplace_back();
    invalidate();
}

QLayoutItem* Grid::itemAt(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    return _items[static_cast<size_t>(index)];
}

QLayoutItem* Grid::takeAt(int index) {
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = _items[static_cast<size_t>(index)];
    _items.erase(_items.begin() + index);
    _given.erase(_given.begin() + index);
    invalidate();
    return item;
}

int Grid::heightForWidth(int width) const {
    if (width != _cachedWidth) {
        _cachedWidth = width;
        _cachedHeight = std::max(0, static_cast<int>(std::ceil(computeSize(width).wantedHeight)));
    }
    return _cachedHeight;
}

QSize Grid::sizeHint() const {
    // As wide as the widest child per column asks for, across every column.
    double perColumn = 0;
    for (int index = 0; index < count(); ++index) {
        const int span =
            std::clamp(parentDataAt(index).crossAxisCellCount.value_or(1), 1, _crossAxisCount);
        // Undoes the width formula: a child of span 2 with a hint of 210 and a spacing of 10 asks
        // for 110 per column, which makes 320 for 3 columns.
        const double w = _items[static_cast<size_t>(index)]->sizeHint().width();
        perColumn = std::max(perColumn, (w + _crossAxisSpacing) / span);
    }
    const int width =
        std::max(0, static_cast<int>(std::ceil(perColumn * _crossAxisCount - _crossAxisSpacing)));
    return {width, heightForWidth(width)};
}

QSize Grid::minimumSize() const {
    return {0, 0};
}

void Grid::invalidate() {
    _cachedWidth = -1;
    QLayout::invalidate();
}

void Grid::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    ++_layoutPasses;
    const Placement placement = computeSize(rect.width());
    // The wanted height brought within what was given (0 up to the rectangle's height).
    _overflow = placement.wantedHeight < 0 || placement.wantedHeight > rect.height() + 0.5;
    for (int index = 0; index < count(); ++index) {
        const QRectF& r = placement.rects[index];
        // Edges are rounded, not sizes, so neighbours meet without gaps: three columns without
        // spacing in 100 pixels end at 33, 67 and 100.
        const int left = static_cast<int>(std::round(r.left()));
        const int top = static_cast<int>(std::round(r.top()));
        const int right = static_cast<int>(std::round(r.right()));
        const int bottom = static_cast<int>(std::round(r.bottom()));
        _items[static_cast<size_t>(index)]->setGeometry(
            QRect(rect.left() + left, rect.top() + top, right - left, bottom - top));
    }
}

}  // namespace ostrune
