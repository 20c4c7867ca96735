#pragma once

#include <QWidget>
#include <functional>
#include <optional>

namespace ostrune {

// Attaches a Grid's layout data to its one child: the columns it spans and, when it wants a
// fixed height, the rows.
class GridItem final : public QWidget {
    Q_OBJECT
public:
    GridItem(QWidget* child, int crossAxisCellCount, std::optional<int> mainAxisCellCount = {},
             QWidget* parent = nullptr);

    QWidget* child() const { return _child; }
    int crossAxisCellCount() const { return _crossAxisCellCount; }
    std::optional<int> mainAxisCellCount() const { return _mainAxisCellCount; }
    // A change lays the surrounding Grid out again.
    void setCellCounts(int crossAxisCellCount, std::optional<int> mainAxisCellCount);

    // A new item with the same spans around builder(old child); this item is left empty and
    // is the caller's to delete.
    GridItem* wrap(const std::function<QWidget*(QWidget* child)>& builder);

private:
    QWidget* _child;
    int _crossAxisCellCount;
    std::optional<int> _mainAxisCellCount;
};

}  // namespace ostrune
