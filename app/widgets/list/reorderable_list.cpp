/*
 * Shows rows of one fixed height and lets the user lift one by a long press and drop it elsewhere.
 * Rows are painted by a delegate from a model or, once a row builder is set, are widgets that
 * placeRowWidgets() keeps for the visible band. A press reaches pressAt() from the list's own
 * mouse events or from the filter on row widgets; its timer calls startDrag(), moveDrag() picks
 * the target, retarget() slides the neighbours and endDrag() emits reordered(). The list does not
 * move the data itself, so the listener has to. A _pressRow or _dragRow of -1 means no press or no
 * drag.
 */
#include "widgets/list/reorderable_list.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "theme/motion/curves.h"
#include "theme/motion/tween.h"
#include "widgets/common/common_proxy_decorator.h"
#include "widgets/motion/animation_controller.h"

namespace ostrune {

namespace {

// The default lifted row: the delegate's own painting of it, kept current.
class ReorderableRowPicture final : public QWidget {
public:
    // The index is persistent, so the picture follows its entry when rows are inserted or moved
    // during the drag.
    ReorderableRowPicture(QAbstractItemDelegate* delegate, QPersistentModelIndex index,
                          QStyleOptionViewItem option)
        : _delegate(delegate), _index(std::move(index)), _option(std::move(option)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return _option.rect.size(); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The delegate or the row may go while the picture is still shown; it then paints nothing.
        if (!_delegate || !_index.isValid())
            return;
        QPainter painter(this);
        QStyleOptionViewItem option = _option;
        // The stored rectangle is in the viewport's coordinates, while this painter starts at the
        // picture's own corner.
        option.rect = rect();
        _delegate->paint(&painter, option, _index);
    }

private:
    QPointer<QAbstractItemDelegate> _delegate;
    QPersistentModelIndex _index;
    QStyleOptionViewItem _option;
};

}  // namespace

ReorderableList::ReorderableList(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    _lift = new AnimationController(this, kLiftDuration);
    _shift = new AnimationController(this, kShiftDuration);
    // Each step of the neighbours' slide needs both calls: the first moves row widgets, the second
    // repaints delegate rows.
    connect(_shift, &AnimationController::valueChanged, this, [this] {
        placeRowWidgets();
        viewport()->update();
    });
}

ReorderableList::~ReorderableList() {
    cancelPress();
    if (_autoScrollTimer)
        scheduler().cancel(*_autoScrollTimer);
    // The lifted row listens to the lift animation, which goes with this widget.
    delete _proxy.data();
}

void ReorderableList::setModel(QAbstractItemModel* model) {
    // Dropped one by one, so that other connections between the old model and this list stay.
    for (const auto& c : _modelConnections)
        disconnect(c);
    _modelConnections.clear();
    _model = model;
    if (model) {
        const auto changed = [this] { modelChanged(); };
        // Changes of rows or their order go through modelChanged(), which also settles a press or
        // drag in progress. Changed data just repaints, since row heights do not depend on it.
        _modelConnections = {
            connect(model, &QAbstractItemModel::modelReset, this, changed),
            connect(model, &QAbstractItemModel::rowsInserted, this, changed),
            connect(model, &QAbstractItemModel::rowsRemoved, this, changed),
            connect(model, &QAbstractItemModel::rowsMoved, this, changed),
            connect(model, &QAbstractItemModel::layoutChanged, this, changed),
            connect(model, &QAbstractItemModel::dataChanged, viewport(),
                    qOverload<>(&QWidget::update)),
        };
    }
    modelChanged();
}

void ReorderableList::setItemDelegate(QAbstractItemDelegate* delegate) {
    _delegate = delegate;
    viewport()->update();
}

void ReorderableList::setRowHeight(int height) {
    // At least 1, because the height divides offsets wherever a row is looked up by position.
    _rowHeight = std::max(1, height);
    updateScrollRange();
    placeRowWidgets();
    viewport()->update();
}

void ReorderableList::setPadding(QMargins padding) {
    _padding = padding;
    updateScrollRange();
    placeRowWidgets();
    viewport()->update();
}

void ReorderableList::setProxyBuilder(std::function<QWidget*(int row)> builder) {
    _proxyBuilder = std::move(builder);
}

// A row builder takes precedence over a model, even when both are set.
int ReorderableList::rowCount() const {
    if (_rowBuilder)
        return _widgetRows;
    return _model ? _model->rowCount() : 0;
}

void ReorderableList::setRows(int count, std::function<QWidget*(int row)> builder) {
    _widgetRows = std::max(0, count);
    _rowBuilder = std::move(builder);
    // Shown and spare widgets came from the previous builder. Without a builder placeRowWidgets()
    // returns early, so they would otherwise stay on screen.
    clearRowWidgets();
    modelChanged();
}

void ReorderableList::setRowUpdater(std::function<bool(QWidget* widget, int row)> updater) {
    _rowUpdater = std::move(updater);
    // Spares exist only while there is an updater to refill them; rowFor() relies on this and
    // calls the updater for a spare without checking it.
    if (!_rowUpdater) {
        for (const QPointer<QWidget>& spare : _spareRows)
            delete spare.data();
        _spareRows.clear();
    }
}

// Puts the row's current entry into its widget, or replaces the widget when there is no updater or
// it returns false. The reference is the slot in _rowWidgets, so the replacement lands there; it
// is hidden and without geometry until placeRowWidgets() runs.
void ReorderableList::showRowAgain(int row, QPointer<QWidget>& widget) {
    if (_rowUpdater && _rowUpdater(widget, row)) {
        // The row may have grown new parts that take presses.
        watchPresses(widget);
        return;
    }
    widget->hide();
    widget->deleteLater();
    widget = _rowBuilder(row);
    widget->setParent(viewport());
    watchPresses(widget);
}

void ReorderableList::remapRows(int count, const std::function<int(int oldRow)>& newRowOf) {
    if (!_rowBuilder)
        return;
    const int oldCount = _widgetRows;
    count = std::max(0, count);
    // Gives the new place of an old row, or -1 when it is gone or either index is out of range.
    // With row 1 of four removed, rows 0, 2 and 3 go to 0, 1 and 2, and the widget of row 2 is
    // kept for row 1.
    const auto placeOf = [&](int oldRow) {
        const int to = oldRow >= 0 && oldRow < oldCount ? newRowOf(oldRow) : -1;
        return to >= 0 && to < count ? to : -1;
    };
    std::map<int, QPointer<QWidget>> kept;
    for (auto& [row, widget] : _rowWidgets) {
        if (!widget)
            continue;
        const int to = placeOf(row);
        // When two old rows claim one new place, the first keeps it and the widget of the other is
        // released.
        if (to == -1 || kept.count(to))
            releaseRow(widget);
        else
            kept[to] = widget;
    }
    _rowWidgets = std::move(kept);
    _widgetRows = count;
    // A press or drag follows its row to the new index and ends just when that row is gone.
    if (_pressRow != -1) {
        const int to = placeOf(_pressRow);
        if (to == -1)
            cancelPress();
        else
            _pressRow = to;
    }
    if (_dragRow != -1) {
        const int to = placeOf(_dragRow);
        if (to == -1) {
            cancelDrag();
        } else {
            _dragRow = to;
            // Needs the new _widgetRows and _dragRow, as it sizes the shifts for the new count.
            resumeDrag();
        }
    }
    for (auto& [row, widget] : _rowWidgets)
        showRowAgain(row, widget);
    updateScrollRange();
    placeRowWidgets();
    viewport()->update();
}

void ReorderableList::updateRows() {
    if (!_rowBuilder)
        return;
    for (auto& [row, widget] : _rowWidgets) {
        if (widget)
            showRowAgain(row, widget);
    }
    placeRowWidgets();
}

QWidget* ReorderableList::rowWidget(int row) const {
    const auto it = _rowWidgets.find(row);
    return it == _rowWidgets.end() ? nullptr : it->second.data();
}

void ReorderableList::clearRowWidgets() {
    for (auto& [row, widget] : _rowWidgets) {
        if (widget) {
            widget->hide();
            widget->deleteLater();
        }
    }
    _rowWidgets.clear();
    for (const QPointer<QWidget>& spare : _spareRows) {
        if (spare)
            spare->deleteLater();
    }
    _spareRows.clear();
}

// Spares are worth keeping only with an updater, since nothing else can give them another row's
// content.
void ReorderableList::releaseRow(QWidget* widget) {
    widget->hide();
    // A view's worth is kept for the rows coming in; the rest go.
    if (_rowUpdater && static_cast<int>(_spareRows.size()) < _spareLimit)
        _spareRows.emplace_back(widget);
    else
        widget->deleteLater();
}

// Offers the spares to the updater, last released first, and discards those it refuses; a new
// widget is built when none is left.
QWidget* ReorderableList::rowFor(int row) {
    while (!_spareRows.empty()) {
        QPointer<QWidget> spare = _spareRows.back();
        _spareRows.pop_back();
        if (!spare)
            continue;
        if (_rowUpdater(spare, row)) {
            watchPresses(spare);
            return spare;
        }
        spare->deleteLater();
    }
    QWidget* widget = _rowBuilder(row);
    widget->setParent(viewport());
    watchPresses(widget);
    return widget;
}

// The part of the viewport that no ancestor up to the window cuts off, in viewport coordinates. It
// matters when the list is as tall as its rows and a page scrolls it: a 5000 high list moved to
// -1200 in a 600 high page gives the band from 1200 to 1799.
QRect ReorderableList::visibleBand() const {
    const QWidget* widget = viewport();
    QRect band = widget->rect();
    QPoint offset;
    while (!widget->isWindow() && widget->parentWidget()) {
        offset += widget->pos();
        widget = widget->parentWidget();
        band &= QRect(-offset, widget->size());
    }
    return band;
}

void ReorderableList::watchAncestors() {
    // The list may have been given another parent since it was last shown, so the old chain is let
    // go first.
    for (const QPointer<QWidget>& ancestor : _ancestors) {
        if (ancestor)
            ancestor->removeEventFilter(this);
    }
    _ancestors.clear();
    for (QWidget* widget = parentWidget(); widget;
         widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        widget->installEventFilter(this);
        _ancestors.emplace_back(widget);
    }
}

// Children are watched too, since a press goes first to the innermost widget. Calling this again
// for the same widget is harmless: Qt does not run one filter twice for an event.
void ReorderableList::watchPresses(QWidget* widget) {
    widget->installEventFilter(this);
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

void ReorderableList::placeRowWidgets() {
    if (!_rowBuilder || _placing)
        return;
    // Building, moving or showing a row can send events that lead back here while the loops below
    // hold iterators and references into the map.
    _placing = true;
    const int n = rowCount();
    const int scroll = verticalScrollBar()->value();
    const QRect band = visibleBand();
    // One row more on either side: a shifted neighbour may reach in.
    int first = 0;
    int last = -1;
    if (!band.isEmpty()) {
        // With rows of 50, a top padding of 8, scroll 120 and a band from 0 to 299, the visible
        // rows are 2 to 8, so widgets are kept for 1 to 9. An empty band leaves the range empty
        // and releases all widgets.
        first = std::max(0, (scroll + band.top() - _padding.top()) / _rowHeight - 1);
        last = std::min(n - 1, (scroll + band.bottom() - _padding.top()) / _rowHeight + 1);
    }
    _spareLimit = band.height() / _rowHeight + 3;
    // Rows leaving are released before rows coming are fetched, so their widgets can be reused in
    // the same pass.
    for (auto it = _rowWidgets.begin(); it != _rowWidgets.end();) {
        if (it->first < first || it->first > last || !it->second) {
            if (it->second)
                releaseRow(it->second);
            it = _rowWidgets.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = first; row <= last; ++row) {
        QPointer<QWidget>& widget = _rowWidgets[row];
        if (!widget)
            widget = rowFor(row);
        widget->setGeometry(visualRowRect(row));
        // The dragged row keeps its widget but hides it; the lifted copy stands for it, and its
        // place is the gap.
        widget->setVisible(row != _dragRow);
    }
    _placing = false;
}

QModelIndex ReorderableList::indexOf(int row) const {
    return _model ? _model->index(row, 0) : QModelIndex();
}

void ReorderableList::modelChanged() {
    // Rows that come or go under a drag leave nothing sound to drop on.
    if (_dragRow != -1 &&
        (_dragRow >= rowCount() || static_cast<int>(_shiftTo.size()) != rowCount()))
        cancelDrag();
    // The pressed index may now belong to another entry, which must be neither clicked nor lifted.
    cancelPress();
    updateScrollRange();
    placeRowWidgets();
    viewport()->update();
}

void ReorderableList::updateScrollRange() {
    // Ten rows of 50 with paddings of 8 make 516, so a viewport of 300 scrolls from 0 to 216.
    // Setting the range may also pull the current position in, which is why callers place the row
    // widgets afterwards.
    const int total = _padding.top() + rowCount() * _rowHeight + _padding.bottom();
    QScrollBar* bar = verticalScrollBar();
    bar->setRange(0, std::max(0, total - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(_rowHeight);
}

QRect ReorderableList::rowRect(int row) const {
    return {_padding.left(), _padding.top() + row * _rowHeight - verticalScrollBar()->value(),
            viewport()->width() - _padding.left() - _padding.right(), _rowHeight};
}

// Shifts are stored in rows and turned into pixels here: halfway from 0 to -1 with rows of 56
// gives -28. Without a drag it is 0.
int ReorderableList::shiftOf(int row) const {
    if (_dragRow == -1 || row < 0 || row >= static_cast<int>(_shiftTo.size()))
        return 0;
    const double t = Curves::easeInOut()->transform(_shift->value());
    return static_cast<int>(std::lround(lerpValue(_shiftFrom[row], _shiftTo[row], t) * _rowHeight));
}

QRect ReorderableList::visualRowRect(int row) const {
    return rowRect(row).translated(0, shiftOf(row));
}

// Finds the row by its resting place, without the shifts of a drag; -1 in the paddings or past the
// last row.
int ReorderableList::rowAt(QPoint p) const {
    const int y = p.y() + verticalScrollBar()->value() - _padding.top();
    // A negative offset has to be caught before the division, which rounds towards zero and would
    // give row 0 for -10.
    if (y < 0 || p.x() < _padding.left() || p.x() >= viewport()->width() - _padding.right())
        return -1;
    const int row = y / _rowHeight;
    return row < rowCount() ? row : -1;
}

// Scrolls by the least that brings the row in, and not at all if it is in view. A row ending at
// 329 in a viewport of 300 scrolls by 30.
void ReorderableList::scrollToRow(int row) {
    const QRect r = rowRect(row);
    QScrollBar* bar = verticalScrollBar();
    if (r.top() < 0)
        bar->setValue(bar->value() + r.top());
    else if (r.bottom() >= viewport()->height())
        bar->setValue(bar->value() + r.bottom() + 1 - viewport()->height());
}

QStyleOptionViewItem ReorderableList::optionFor(int row, const QRect& rect) const {
    QStyleOptionViewItem option;
    option.initFrom(viewport());
    option.rect = rect;
    option.features = QStyleOptionViewItem::HasDisplay;
    option.viewItemPosition = rowCount() == 1         ? QStyleOptionViewItem::OnlyOne
                              : row == 0              ? QStyleOptionViewItem::Beginning
                              : row == rowCount() - 1 ? QStyleOptionViewItem::End
                                                      : QStyleOptionViewItem::Middle;
    return option;
}

void ReorderableList::paintEvent(QPaintEvent* event) {
    // Row widgets paint themselves, so with a row builder nothing is drawn here.
    if (_rowBuilder || !_delegate || !_model)
        return;
    QPainter painter(viewport());
    const QRect dirty = event->rect();
    const int n = rowCount();
    const int scroll = verticalScrollBar()->value();
    // One row more on either side: a shifted neighbour may reach in.
    const int first = std::max(0, (scroll + dirty.top() - _padding.top()) / _rowHeight - 1);
    const int last = std::min(n - 1, (scroll + dirty.bottom() - _padding.top()) / _rowHeight + 1);
    for (int row = first; row <= last; ++row) {
        if (row == _dragRow)
            continue;
        const QRect rect = visualRowRect(row);
        if (!rect.intersects(dirty))
            continue;
        _delegate->paint(&painter, optionFor(row, rect), indexOf(row));
    }
}

void ReorderableList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    placeRowWidgets();
}

void ReorderableList::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // Placed for good now: a page scrolling the list, or resizing around it, changes the rows in
    // view.
    watchAncestors();
    placeRowWidgets();
}

void ReorderableList::scrollContentsBy(int, int) {
    // The pointer stands still while the rows move under it, so the lifted row's place and target
    // are worked out again from its last height.
    if (_dragRow != -1)
        moveDrag(QPoint(0, _pointerY));
    placeRowWidgets();
    viewport()->update();
}

bool ReorderableList::eventFilter(QObject* watched, QEvent* event) {
    // Rows as widgets take their own presses; the long press is watched on the way to them.
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto type = event->type();
    if (widget && std::find(_ancestors.begin(), _ancestors.end(), widget) != _ancestors.end()) {
        if (type == QEvent::Move || type == QEvent::Resize)
            placeRowWidgets();
        return false;
    }
    if (widget && _dragRow == -1 &&
        (type == QEvent::MouseButtonPress || type == QEvent::MouseMove ||
         type == QEvent::MouseButtonRelease)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Events arrive in the coordinates of whichever row or child is watched, so the global
        // position is the common ground.
        const QPoint p = viewport()->mapFromGlobal(mouse->globalPosition().toPoint());
        if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            pressAt(rowAt(p), p);
            // Set after pressAt(), which clears it through cancelPress(). A press that a child
            // ignores can come here again for its parent, and then the later widget is remembered.
            _pressedWidget = widget;
        } else if (type == QEvent::MouseMove && _pressRow != -1 &&
                   (p - _pressPoint).manhattanLength() > kPressSlop) {
            cancelPress();
        } else if (type == QEvent::MouseButtonRelease) {
            cancelPress();
        }
    }
    // The press is not consumed, so buttons inside a row still work until the long press lifts it.
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool ReorderableList::sendToDelegate(QMouseEvent* event, int row) {
    if (!_delegate || !_model || row < 0)
        return false;
    return _delegate->editorEvent(event, _model, optionFor(row, rowRect(row)), indexOf(row));
}

void ReorderableList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || _dragRow != -1)
        return;
    const QPoint p = event->position().toPoint();
    const int row = rowAt(p);
    pressAt(row, p);
    if (row >= 0)
        sendToDelegate(event, row);
}

void ReorderableList::pressAt(int row, QPoint p) {
    cancelPress();
    if (row < 0)
        return;
    // Set before the handle is checked, so a press outside the handle can still end as a click.
    _pressRow = row;
    _pressPoint = p;
    _pointerY = p.y();
    // Off the handle the press stays a click and never lifts the row.
    if (_dragHandle && !_dragHandle(row, rowRect(row)).contains(p))
        return;
    QPointer<ReorderableList> self(this);
    _longPressTimer = scheduler().schedule(kLongPress, [self] {
        if (!self)
            return;
        // The timer has fired, so its handle is dropped before the drag starts and cancelPress()
        // has nothing stale to cancel.
        self->_longPressTimer.reset();
        self->startDrag();
    });
}

void ReorderableList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (_dragRow != -1) {
        _pointerY = p.y();
        moveDrag(p);
        autoScrollCheck();
        return;
    }
    // Moving past the slop ends the long press and the click alike, because the release finds no
    // pressed row.
    if (_pressRow != -1 && (p - _pressPoint).manhattanLength() > kPressSlop)
        cancelPress();
}

void ReorderableList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (_dragRow != -1) {
        endDrag();
        return;
    }
    // Kept before cancelPress() clears it. A click needs the release on the same row, and
    // rowClicked() is emitted only if the delegate did not use the event.
    const int row = _pressRow;
    cancelPress();
    if (row < 0 || rowAt(event->position().toPoint()) != row)
        return;
    if (!sendToDelegate(event, row))
        emit rowClicked(row);
}

void ReorderableList::setDragHandle(std::function<QRect(int row, const QRect& rowRect)> handle) {
    _dragHandle = std::move(handle);
    cancelPress();
}

// Can be called with no press in progress; the destructor and modelChanged() rely on that.
void ReorderableList::cancelPress() {
    if (_longPressTimer)
        scheduler().cancel(*_longPressTimer);
    _longPressTimer.reset();
    _pressRow = -1;
    _pressedWidget = nullptr;
}

void ReorderableList::startDrag() {
    const int row = _pressRow;
    // From here on the release belongs to the drag. The row is checked again because the count may
    // have changed while the timer ran.
    _pressRow = -1;
    if (row < 0 || row >= rowCount())
        return;
    _dragRow = row;
    _target = row;
    const QRect rect = rowRect(row);
    // How far below the row's top it was grabbed: a press at 130 on a row at 112 gives 18, which
    // moveDrag() keeps between pointer and row.
    _grabOffset = _pressPoint.y() - rect.top();
    _shiftFrom.assign(static_cast<size_t>(rowCount()), 0.0);
    _shiftTo.assign(static_cast<size_t>(rowCount()), 0.0);
    // The end of the slide, where the neighbours stand at their targets, all zero for now.
    _shift->setValue(1.0);
    QWidget* content = nullptr;
    if (_proxyBuilder)
        content = _proxyBuilder(row);
    else if (_rowBuilder)
        content = _rowBuilder(row);
    else
        content = new ReorderableRowPicture(_delegate, indexOf(row), optionFor(row, rect));
    // The row that took the press lets go of it: the release now ends the drag, not a click.
    if (auto* button = qobject_cast<QAbstractButton*>(_pressedWidget.data()))
        button->setDown(false);
    _pressedWidget = nullptr;
    // Moves and the release now come to the viewport, even if the press began on a row widget and
    // that widget is later released or replaced.
    viewport()->grabMouse();
    _lift->setValue(0.0);
    QWidget* proxy = commonProxyDecorator(content, *_lift);
    proxy->setParent(viewport());
    proxy->setAttribute(Qt::WA_TransparentForMouseEvents);
    proxy->setGeometry(rect);
    proxy->show();
    proxy->raise();
    _proxy = proxy;
    _lift->forward();
    // With _dragRow set, this hides the original row under the lifted one.
    placeRowWidgets();
    viewport()->update();
}

void ReorderableList::moveDrag(QPoint p) {
    if (_dragRow == -1)
        return;
    const int n = rowCount();
    // The lifted row follows the pointer up and down, within the rows.
    const int scroll = verticalScrollBar()->value();
    const int contentTop = std::clamp(p.y() + scroll - _grabOffset, _padding.top(),
                                      _padding.top() + (n - 1) * _rowHeight);
    if (_proxy)
        _proxy->move(_padding.left(), contentTop - scroll);
    // The slot under the lifted row's middle is the target, so it changes once half a row is
    // crossed. Pointer 180, scroll 120, grab 18, rows of 50 and top padding 8 give a content top
    // of 282, a middle of 299 and target 5.
    const int centre = contentTop + _rowHeight / 2 - _padding.top();
    retarget(std::clamp(centre / _rowHeight, 0, n - 1));
}

void ReorderableList::retarget(int target) {
    if (target == _target)
        return;
    _target = target;
    const double t = Curves::easeInOut()->transform(_shift->value());
    for (size_t row = 0; row < _shiftTo.size(); ++row) {
        const int r = static_cast<int>(row);
        // Each neighbour starts from where it stands now, so a change of target in mid-slide does
        // not make it jump.
        _shiftFrom[row] = lerpValue(_shiftFrom[row], _shiftTo[row], t);
        double to = 0;
        // Rows between the old place and the target close the gap: from 2 to 5, rows 3 to 5 move
        // up by one; from 5 to 2, rows 2 to 4 move down by one. The others return to 0.
        if (_dragRow < target && r > _dragRow && r <= target)
            to = -1;
        else if (target < _dragRow && r >= target && r < _dragRow)
            to = 1;
        _shiftTo[row] = to;
    }
    _shift->forward(0.0);
}

// Ends the drag without reporting it. The original row's widget stays hidden until
// placeRowWidgets() runs, so callers have to place and repaint afterwards.
void ReorderableList::cancelDrag() {
    viewport()->releaseMouse();
    delete _proxy.data();
    if (_autoScrollTimer) {
        scheduler().cancel(*_autoScrollTimer);
        _autoScrollTimer.reset();
    }
    _dragRow = -1;
    _target = -1;
    _shiftFrom.clear();
    _shiftTo.clear();
    _shift->stop();
}

// Fits a running drag to a new count or index of its row. The shifts start at zero with the row as
// its own target, then moveDrag() finds the target from the last pointer height.
void ReorderableList::resumeDrag() {
    const auto n = static_cast<size_t>(rowCount());
    _shiftFrom.assign(n, 0.0);
    _shiftTo.assign(n, 0.0);
    _target = _dragRow;
    _shift->stop();
    _shift->setValue(1.0);
    moveDrag(QPoint(0, _pointerY));
    // Start and end are made equal, so the neighbours stand in their new places at once instead of
    // sliding there from zero.
    _shiftFrom = _shiftTo;
    _shift->stop();
    _shift->setValue(1.0);
}

void ReorderableList::endDrag() {
    // Both are read before cancelDrag() resets them.
    const int from = _dragRow;
    const int place = _target;
    cancelDrag();
    placeRowWidgets();
    viewport()->update();
    // The destination counts positions before the row is taken out: 2 dropped at place 5 gives (2,
    // 6), 5 dropped at 2 gives (5, 2). A row dropped where it was gives equal numbers, which the
    // listener must accept. Emitted last, so that changes it makes to the rows meet no drag.
    emit reordered(from, place > from ? place + 1 : place);
}

void ReorderableList::autoScrollCheck() {
    // One step is pending at a time; further pointer moves do not add to it.
    if (_autoScrollTimer || _dragRow == -1 || !_proxy)
        return;
    const QRect r = _proxy->geometry();
    int overhang = 0;
    if (r.top() < 0)
        overhang = r.top();
    else if (r.bottom() >= viewport()->height())
        overhang = r.bottom() + 1 - viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    // Stops when the lifted row is fully in view or the list cannot scroll further that way.
    if (overhang == 0 || (overhang < 0 && bar->value() <= bar->minimum()) ||
        (overhang > 0 && bar->value() >= bar->maximum()))
        return;
    QPointer<ReorderableList> self(this);
    // The step is the overhang at this moment, so scrolling is faster the further the row sticks
    // out: a bottom edge at 319 in a viewport of 300 scrolls by 20.
    _autoScrollTimer = scheduler().schedule(kAutoScrollInterval, [self, overhang] {
        if (!self)
            return;
        self->_autoScrollTimer.reset();
        if (self->_dragRow == -1)
            return;
        QScrollBar* bar = self->verticalScrollBar();
        bar->setValue(bar->value() + overhang);
        // Changing the bar placed the lifted row again through scrollContentsBy(), so this sees
        // its new position and keeps scrolling while the pointer rests at the edge.
        self->autoScrollCheck();
    });
}

}  // namespace ostrune
