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
    // it comes into view and dropped when it leaves. A new call builds every row again.
    void setRows(int count, std::function<QWidget*(int row)> builder);
    // Where a row may be lifted from, given the row's rect in the viewport: a long press
    // anywhere else is an ordinary press. Unset (the default), the whole row lifts.
    void setDragHandle(std::function<QRect(int row, const QRect& rowRect)> handle);
    // The widget of row while it is built, else null.
    QWidget* rowWidget(int row) const;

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
    void watchPresses(QWidget* widget);
    void pressAt(int row, QPoint viewportPoint);

    QPointer<QAbstractItemModel> _model;
    QPointer<QAbstractItemDelegate> _delegate;
    std::vector<QMetaObject::Connection> _modelConnections;
    std::function<QWidget*(int)> _proxyBuilder;
    std::function<QWidget*(int)> _rowBuilder;
    std::function<QRect(int, const QRect&)> _dragHandle;
    int _widgetRows = 0;
    std::map<int, QPointer<QWidget>> _rowWidgets;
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
