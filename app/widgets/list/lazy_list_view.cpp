#include "widgets/list/lazy_list_view.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>
#include <algorithm>

#include "widgets/list/focused_row.h"

namespace ostrune {

namespace {

// Hidden by the code that made it (an entry offered only in some states), not by a move between
// parents: such a row stays hidden and takes no room.
bool hiddenByOwner(const QWidget* widget) {
    return widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

}  // namespace

LazyListView::LazyListView(QWidget* parent)
    : QAbstractScrollArea(parent), _parking(new QWidget(this)) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // As in a scroll area: rows take the roles of the page, not the Base and Text of an
    // editor's viewport.
    viewport()->setBackgroundRole(QPalette::NoRole);
    verticalScrollBar()->setSingleStep(20);
    // Views set aside stay alive but never show.
    _parking->hide();
}

LazyListView::~LazyListView() = default;

void LazyListView::setRows(qsizetype count, RowBuilder builder) {
    clearRows();
    _builder = std::move(builder);
    resetCount(std::max<qsizetype>(0, count));
}

void LazyListView::setViews(const QList<QWidget*>& views) {
    clearRows();
    for (QWidget* view : views) {
        view->setParent(_parking);
        _views.append(view);
    }
    _builder = [this](qsizetype index) { return _views.value(index).data(); };
    resetCount(views.size());
}

void LazyListView::clearRows() {
    for (auto& [index, widget] : _built) {
        if (widget)
            drop(index, widget);
    }
    _built.clear();
    // The old views go with the old rows.
    for (const QPointer<QWidget>& view : std::as_const(_views))
        delete view.data();
    _views.clear();
}

void LazyListView::resetCount(qsizetype count) {
    // The scroll position stays: heights already known serve as estimates for the new rows,
    // which mostly are the old rows with a change or two.
    _count = count;
    _heights.resize(static_cast<size_t>(count), -1);
    _measuredSum = 0;
    _measuredCount = 0;
    for (const int height : _heights) {
        if (height >= 0) {
            _measuredSum += height;
            ++_measuredCount;
        }
    }
    _topsDirty = true;
    relayout();
}

void LazyListView::setPadding(QMargins padding) {
    _padding = padding;
    _width = -1;
    _topsDirty = true;
    relayout();
}

QWidget* LazyListView::rowWidget(qsizetype index) const {
    const auto it = _built.find(index);
    return it == _built.end() ? nullptr : it->second.data();
}

QRect LazyListView::rowRect(qsizetype index) const {
    const int left = _padding.left();
    const int width = std::max(0, viewport()->width() - left - _padding.right());
    return {left, top(index) - verticalScrollBar()->value(), width, heightOf(index)};
}

int LazyListView::contentHeight() const {
    updateTops();
    return _tops.back() + _padding.bottom();
}

QWidget* LazyListView::build(qsizetype index) {
    QWidget* widget = _builder(index);
    if (!widget)
        return nullptr;
    widget->setParent(viewport());
    _built[index] = widget;
    return widget;
}

void LazyListView::drop(qsizetype index, QWidget* widget) {
    if (_views.isEmpty()) {
        // Hidden at once, deleted later: the row may be the one whose event led here.
        widget->hide();
        widget->deleteLater();
        return;
    }
    if (index < _views.size() && _views[index] == widget)
        widget->setParent(_parking);
}

int LazyListView::measure(QWidget* widget) const {
    if (hiddenByOwner(widget))
        return 0;
    const int width = std::max(0, viewport()->width() - _padding.left() - _padding.right());
    int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    if (height < 0)
        height = widget->sizeHint().height();
    height = std::max(height, widget->minimumSizeHint().height());
    return std::clamp(height, widget->minimumHeight(), widget->maximumHeight());
}

int LazyListView::estimate() const {
    if (_measuredCount == 0)
        return kFirstEstimate;
    return static_cast<int>(_measuredSum / _measuredCount);
}

int LazyListView::heightOf(qsizetype index) const {
    if (index < 0 || index >= _count)
        return 0;
    const int height = _heights[static_cast<size_t>(index)];
    return height >= 0 ? height : estimate();
}

void LazyListView::setHeight(qsizetype index, int height) {
    int& slot = _heights[static_cast<size_t>(index)];
    if (slot == height)
        return;
    if (slot < 0) {
        ++_measuredCount;
    } else {
        _measuredSum -= slot;
    }
    _measuredSum += height;
    slot = height;
    _topsDirty = true;
}

void LazyListView::updateTops() const {
    if (!_topsDirty && _tops.size() == static_cast<size_t>(_count) + 1)
        return;
    _tops.resize(static_cast<size_t>(_count) + 1);
    const int fallback = estimate();
    int y = _padding.top();
    for (size_t i = 0; i < static_cast<size_t>(_count); ++i) {
        _tops[i] = y;
        y += _heights[i] >= 0 ? _heights[i] : fallback;
    }
    _tops[static_cast<size_t>(_count)] = y;
    _topsDirty = false;
}

int LazyListView::top(qsizetype index) const {
    updateTops();
    return _tops[static_cast<size_t>(std::clamp<qsizetype>(index, 0, _count))];
}

qsizetype LazyListView::rowAtOffset(int y) const {
    if (_count == 0)
        return 0;
    updateTops();
    // The first top beyond y belongs to the row after the one holding y.
    const auto it = std::upper_bound(_tops.begin(), _tops.end() - 1, y);
    return std::clamp<qsizetype>(it - _tops.begin() - 1, 0, _count - 1);
}

void LazyListView::relayout() {
    if (_inLayout)
        return;
    QScrollBar* bar = verticalScrollBar();
    if (!isVisible()) {
        // Nothing is built for a list nobody sees; showing it lays it out.
        return;
    }
    _inLayout = true;
    const int viewHeight = viewport()->height();
    const int width = std::max(0, viewport()->width() - _padding.left() - _padding.right());
    if (width != _width) {
        _width = width;
        for (const auto& [index, widget] : _built) {
            if (widget)
                setHeight(index, measure(widget));
        }
    }

    // Rows already on screen stay where they are while estimates above them turn into heights:
    // the anchor is the first built row in view, else the row at the top.
    int value = bar->value();
    qsizetype anchor = rowAtOffset(value);
    for (qsizetype index = anchor; index < _count && top(index) < value + viewHeight; ++index) {
        if (rowWidget(index)) {
            anchor = index;
            break;
        }
    }
    const int anchorDelta = value - top(anchor);
    const auto settle = [&] {
        value = std::clamp(top(anchor) + anchorDelta, 0, std::max(0, contentHeight() - viewHeight));
    };
    settle();

    // Building rows turns estimates into heights, which moves the band; a few passes settle it.
    for (int pass = 0; pass < 8 && _count > 0; ++pass) {
        const qsizetype first = rowAtOffset(value - kCacheExtent);
        const qsizetype last = rowAtOffset(value + viewHeight + kCacheExtent);
        bool changed = false;
        for (qsizetype index = first; index <= last; ++index) {
            if (rowWidget(index))
                continue;
            QWidget* widget = build(index);
            const int before = heightOf(index);
            setHeight(index, widget ? measure(widget) : 0);
            changed = changed || heightOf(index) != before;
        }
        if (!changed)
            break;
        settle();
    }

    // Far rows go, but never the one holding the focus.
    const QWidget* focus = QApplication::focusWidget();
    const int keepFrom = value - kDropExtent;
    const int keepTo = value + viewHeight + kDropExtent;
    for (auto it = _built.begin(); it != _built.end();) {
        const qsizetype index = it->first;
        QWidget* widget = it->second;
        const bool far = top(index + 1) < keepFrom || top(index) > keepTo;
        const bool focused = widget && focus && widget->isAncestorOf(focus);
        if (!widget || (far && !focused)) {
            if (widget)
                drop(index, widget);
            it = _built.erase(it);
        } else {
            ++it;
        }
    }

    bar->setPageStep(viewHeight);
    bar->setRange(0, std::max(0, contentHeight() - viewHeight));
    bar->setValue(value);
    value = bar->value();
    for (const auto& [index, widget] : _built) {
        if (!widget)
            continue;
        widget->setGeometry(_padding.left(), top(index) - value, _width, heightOf(index));
        if (widget->isHidden() && !hiddenByOwner(widget))
            widget->show();
    }
    _inLayout = false;
}

void LazyListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void LazyListView::scrollContentsBy(int, int) {
    relayout();
}

void LazyListView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    relayout();
}

bool LazyListView::viewportEvent(QEvent* event) {
    // A row's size hint changed (its text, its font, a child shown): measure the rows again.
    if (event->type() == QEvent::LayoutRequest) {
        for (const auto& [index, widget] : _built) {
            if (widget)
                setHeight(index, measure(widget));
        }
        relayout();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool LazyListView::focusNextPrevChild(bool next) {
    if (!QAbstractScrollArea::focusNextPrevChild(next))
        return false;
    bringFocusedRowIntoView(this, _built, [this](qsizetype index) { return rowRect(index); });
    return true;
}

}  // namespace ostrune
