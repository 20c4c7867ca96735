#pragma once

// A list over a model whose rows, all of one height, are painted by a delegate, so a list of
// ten thousand rules costs no more than the rows on screen. A long press lifts a row; while it
// is dragged its neighbours make room, and the drop reports where it went.

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QMargins>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyleOptionViewItem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "common/scheduler.h"

namespace ostrune {

class AnimationController;

class ReorderableList : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr Duration kLongPress{500};
    static constexpr Duration kShiftDuration{200};
    static constexpr Duration kLiftDuration{250};
    static constexpr Duration kAutoScrollInterval{25};
    // Moving further than this before the long press fires makes the press an ordinary one.
    static constexpr int kPressSlop = 8;

    explicit ReorderableList(QWidget* parent = nullptr);
    ~ReorderableList() override;

    // Neither is taken over; both must outlive the list or be cleared first.
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return _model; }
    void setItemDelegate(QAbstractItemDelegate* delegate);
    QAbstractItemDelegate* itemDelegate() const { return _delegate; }

    void setRowHeight(int height);
    int rowHeight() const { return _rowHeight; }
    // Room around the rows, inside the scrolled area.
    void setPadding(QMargins padding);
    QMargins padding() const { return _padding; }
    // Builds the widget shown lifted while row is dragged; by default the row built again (rows
    // as widgets) or a picture of the delegate's painting.
    void setProxyBuilder(std::function<QWidget*(int row)> builder);
    // Rows as widgets instead of a model and a delegate: count rows, each built by builder when
    // it comes into view and dropped when it leaves. A new call builds every row again. In view
    // means inside the viewport and inside every widget above it, so a list laid out at its full
    // height in a page's scroll area builds only the rows the page shows.
    void setRows(int count, std::function<QWidget*(int row)> builder);
    // Lets a built row widget show another row (returning true) instead of being built anew:
    // rows leaving view are then kept aside and re-used for the rows coming into view.
    void setRowUpdater(std::function<bool(QWidget* widget, int row)> updater);
    // The rows changed under the same builder: count rows now, newRowOf(oldRow) the place of an
    // old row in the new rows or -1 where it went. Built rows follow their rows and show them
    // again; the scroll position, and a press or a drag of a row that stays, are kept.
    void remapRows(int count, const std::function<int(int oldRow)>& newRowOf);
    // Every built row shows its row again.
    void updateRows();
    // Where a row may be lifted from, given the row's rect in the viewport: a long press
    // anywhere else is an ordinary press. Unset (the default), the whole row lifts.
    void setDragHandle(std::function<QRect(int row, const QRect& rowRect)> handle);
    // The widget of row while it is built, else null.
    QWidget* rowWidget(int row) const;
    // The rows built now, and the row widgets kept aside for re-use.
    int builtRowCount() const { return static_cast<int>(_rowWidgets.size()); }
    int spareRowCount() const { return static_cast<int>(_spareRows.size()); }

    int rowCount() const;
    // The row under a point of the viewport, or -1.
    int rowAt(QPoint viewportPoint) const;
    // Where row lies in the viewport at rest.
    QRect rowRect(int row) const;
    // Where row is painted now: shifted while another row is dragged.
    QRect visualRowRect(int row) const;
    void scrollToRow(int row);

    // The row being dragged and the place it would take if dropped now; -1 outside a drag.
    int dragRow() const { return _dragRow; }
    int dropTarget() const { return _target; }
    // The lifted row while a drag runs, else null.
    QWidget* proxy() const { return _proxy; }

signals:
    // A press and release on row that did not become a drag.
    void rowClicked(int row);
    // A drop: to is the insertion place counted before the row was taken out, so it is one
    // more than the row's final place when it moved down (from < to).
    void reordered(int from, int to);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateScrollRange();
    void modelChanged();
    QStyleOptionViewItem optionFor(int row, const QRect& rect) const;
    QModelIndex indexOf(int row) const;
    bool sendToDelegate(QMouseEvent* event, int row);
    void startDrag();
    void moveDrag(QPoint viewportPoint);
    void endDrag();
    void cancelPress();
    void retarget(int target);
    int shiftOf(int row) const;
    void autoScrollCheck();
    void placeRowWidgets();
    void clearRowWidgets();
    // The part of the viewport no widget above it cuts off, in viewport coordinates.
    QRect visibleBand() const;
    void watchAncestors();
    void releaseRow(QWidget* widget);
    QWidget* rowFor(int row);
    void showRowAgain(int row, QPointer<QWidget>& widget);
    void cancelDrag();
    // After the rows changed under a drag: the neighbours make room around the dragged row's new
    // place at once.
    void resumeDrag();
    void watchPresses(QWidget* widget);
    void pressAt(int row, QPoint viewportPoint);

    QPointer<QAbstractItemModel> _model;
    QPointer<QAbstractItemDelegate> _delegate;
    std::vector<QMetaObject::Connection> _modelConnections;
    std::function<QWidget*(int)> _proxyBuilder;
    std::function<QWidget*(int)> _rowBuilder;
    std::function<QRect(int, const QRect&)> _dragHandle;
    std::function<bool(QWidget*, int)> _rowUpdater;
    int _widgetRows = 0;
    std::map<int, QPointer<QWidget>> _rowWidgets;
    // Hidden row widgets waiting to show another row; no more than a view's worth.
    std::vector<QPointer<QWidget>> _spareRows;
    int _spareLimit = 0;
    // The widgets above the list, whose moves and resizes change what is in view.
    std::vector<QPointer<QWidget>> _ancestors;
    bool _placing = false;
    // The widget of a row that took the press, so a lift can take the press back from it.
    QPointer<QWidget> _pressedWidget;
    int _rowHeight = 48;
    QMargins _padding;

    // The press that may become a drag.
    int _pressRow = -1;
    QPoint _pressPoint;
    std::optional<Scheduler::TimerId> _longPressTimer;
    // The drag.
    int _dragRow = -1;
    int _target = -1;
    int _grabOffset = 0;
    int _pointerY = 0;
    QPointer<QWidget> _proxy;
    AnimationController* _lift = nullptr;
    AnimationController* _shift = nullptr;
    // Each row's shift, in rows, when the shift animation began and where it goes.
    std::vector<double> _shiftFrom;
    std::vector<double> _shiftTo;
    std::optional<Scheduler::TimerId> _autoScrollTimer;
};

}  // namespace ostrune
