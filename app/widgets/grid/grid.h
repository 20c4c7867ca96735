#pragma once

// Cards of different sizes in columns of equal width, each packed as high up as it fits, in
// the order given. A row is as tall as a column is wide, so rows and columns share one pitch.

#include <QLayout>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

namespace ostrune {

// The layout record of one child of a Grid.
struct GridParentData {
    // None counts as one column.
    std::optional<int> crossAxisCellCount;
    // None: the child takes its own natural height.
    std::optional<int> mainAxisCellCount;

    bool operator==(const GridParentData&) const = default;
    QString toString() const;
};

// The place found for one child: its first column and its top.
struct GridOrigin {
    int crossAxisIndex = 0;
    double mainAxisOffset = 0;
    bool operator==(const GridOrigin&) const = default;
};

class Grid final : public QLayout {
    Q_OBJECT
public:
    // Two column tops closer than this are one level, so tiny differences in card heights
    // never push a card to a later place.
    static constexpr double kTolerance = 1.0000000001;

    explicit Grid(QWidget* parent = nullptr, int crossAxisCount = 1, double mainAxisSpacing = 0,
                  double crossAxisSpacing = 0);
    ~Grid() override;

    // A child that is a GridItem brings its spans; any other takes one column and its
    // natural height.
    void addWidget(QWidget* widget);
    // A child with its spans given here, for children that need no GridItem around them.
    void addWidget(QWidget* widget, GridParentData data);

    int crossAxisCount() const { return _crossAxisCount; }
    double mainAxisSpacing() const { return _mainAxisSpacing; }
    double crossAxisSpacing() const { return _crossAxisSpacing; }
    // Each lays out again only when the value differs.
    void setCrossAxisCount(int count);
    void setMainAxisSpacing(double spacing);
    void setCrossAxisSpacing(double spacing);

    // The record of the child at index, refreshed from its GridItem.
    GridParentData parentDataAt(int index) const;
    // Set when the last layout wanted a size other than the one it was given; the children
    // are then clipped to the grid's rectangle.
    bool hasOverflow() const { return _overflow; }
    // How many times a layout pass placed the children.
    int layoutPasses() const { return _layoutPasses; }

    // The highest place at which span adjacent columns fit, leftmost first.
    static GridOrigin getOrigin(const std::vector<double>& columnTops, int span);

    // One placement pass for width: the rectangles of the children and the wanted height
    // (negative for an empty grid with spacing).
    struct Placement {
        QList<QRectF> rects;
        double wantedHeight = 0;
    };
    Placement computeSize(double width) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(_items.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    void relayout();

    std::vector<QLayoutItem*> _items;
    // The spans given with addWidget, beside the items.
    std::vector<GridParentData> _given;
    int _crossAxisCount;
    double _mainAxisSpacing;
    double _crossAxisSpacing;
    bool _overflow = false;
    int _layoutPasses = 0;
    mutable int _cachedWidth = -1;
    mutable int _cachedHeight = 0;
};

}  // namespace ostrune
