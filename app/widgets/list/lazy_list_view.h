#pragma once

// A vertical list whose rows are widgets of any height, built only as they come near the view
// and deleted once they are far out of it, so a list of thousands of rows opens and scrolls at
// the cost of the rows on screen. Rows not built yet count with the mean height of those
// measured; the row at the top of the view stays put while estimates turn into measurements.

#include <QAbstractScrollArea>
#include <QList>
#include <QMargins>
#include <QPointer>
#include <functional>
#include <map>
#include <vector>

namespace ostrune {

class LazyListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    using RowBuilder = std::function<QWidget*(qsizetype index)>;

    // Rows are built this far beyond either edge of the view.
    static constexpr int kCacheExtent = 250;
    // Built rows further than this beyond either edge are dropped.
    static constexpr int kDropExtent = 2 * kCacheExtent;
    // What a row counts for before any row was measured.
    static constexpr int kFirstEstimate = 56;

    explicit LazyListView(QWidget* parent = nullptr);
    ~LazyListView() override;

    // count rows, each built by builder when it nears the view and deleted when it leaves for
    // far enough; a row that comes back is built again. A new call drops every row.
    void setRows(qsizetype count, RowBuilder builder);
    // Views that exist already, taken over: each is laid out and shown only near the view and
    // set aside, not deleted, when it leaves.
    void setViews(const QList<QWidget*>& views);

    // Room around the rows, inside the scrolled area.
    void setPadding(QMargins padding);
    QMargins padding() const { return _padding; }

    qsizetype rowCount() const { return _count; }
    // The widget of the row while it is built, else null.
    QWidget* rowWidget(qsizetype index) const;
    qsizetype builtRowCount() const { return static_cast<qsizetype>(_built.size()); }
    // Where the row lies in the viewport; estimated while the row was never measured.
    QRect rowRect(qsizetype index) const;
    // The height of everything that scrolls, padding included.
    int contentHeight() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent* event) override;

private:
    void clearRows();
    void resetCount(qsizetype count);
    QWidget* build(qsizetype index);
    void drop(qsizetype index, QWidget* widget);
    int measure(QWidget* widget) const;
    int heightOf(qsizetype index) const;
    int estimate() const;
    void setHeight(qsizetype index, int height);
    void updateTops() const;
    int top(qsizetype index) const;
    // The first row whose bottom lies below y (content coordinates), or the last row.
    qsizetype rowAtOffset(int y) const;
    void relayout();

    qsizetype _count = 0;
    RowBuilder _builder;
    // Set by setViews: rows are kept, not deleted, when they leave.
    QList<QPointer<QWidget>> _views;
    QWidget* _parking;
    QMargins _padding;
    std::map<qsizetype, QPointer<QWidget>> _built;
    // Last measured height of each row, -1 while never measured.
    std::vector<int> _heights;
    qint64 _measuredSum = 0;
    qsizetype _measuredCount = 0;
    // Content offsets of each row's top, and of the end, rebuilt lazily.
    mutable std::vector<int> _tops;
    mutable bool _topsDirty = true;
    int _width = -1;
    bool _inLayout = false;
};

}  // namespace ostrune
