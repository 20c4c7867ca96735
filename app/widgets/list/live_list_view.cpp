/*
 * Keeps widgets for just the rows near the view of a scrolling list and places them by row
 * heights, measured or estimated. Resizes, scrolls, shows, layout requests and remapRows() all
 * lead to relayout(), which turns the scroll position into a band of rows, fills it from the pool
 * or createRow(), and sets geometry and scroll range. Heights live in _heights; _tops holds their
 * running sums and is rebuilt on demand once _topsDirty is set. A subclass must hold its new
 * entries before it calls remapRows(), because bindRow() is then asked for rows by their new
 * index.
 */
#include "widgets/list/live_list_view.h"

#include <QApplication>
#include <QEvent>
#include <QScrollBar>

#include "widgets/list/focused_row.h"

namespace ostrune {

LiveListViewBase::LiveListViewBase(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // As in a scroll area: rows take the roles of the page, not the Base and Text of an
    // editor's viewport.
    viewport()->setBackgroundRole(QPalette::NoRole);
    verticalScrollBar()->setSingleStep(20);
}

LiveListViewBase::~LiveListViewBase() = default;

// Null for a row out of the band, and also for a built row whose widget was destroyed elsewhere,
// which relayout() then builds anew.
QWidget* LiveListViewBase::rowWidget(qsizetype index) const {
    const auto it = _built.find(index);
    return it == _built.end() ? nullptr : it->second.data();
}

QRect LiveListViewBase::rowRect(qsizetype index) const {
    return {0, top(index) - verticalScrollBar()->value(), viewport()->width(), heightOf(index)};
}

int LiveListViewBase::contentHeight() const {
    updateTops();
    return _tops.back();
}

void LiveListViewBase::remapRows(qsizetype count, const std::vector<qsizetype>& oldOf,
                                 const std::vector<bool>& changed, bool keepView) {
    // The inverse of oldOf: where each old row went. Rows still at -1 after the loop are gone, and
    // their widgets go to the pool below.
    std::vector<qsizetype> newOf(static_cast<size_t>(_count), -1);
    for (qsizetype i = 0; i < count; ++i) {
        if (const qsizetype old = oldOf[size_t(i)]; old >= 0 && old < _count)
            newOf[size_t(old)] = i;
    }

    // The reader's place: the first row in view that stays, and how far the view lies below
    // its top.
    const int value = _wanted.value_or(verticalScrollBar()->value());
    // Found with the old tops, so this has to run before _heights and _count are replaced. With
    // the view at 130 and old row 2 (top 112) staying as row 5, the anchor is {5, 18}, and the
    // view later goes to 18 below the new top of row 5.
    std::optional<std::pair<qsizetype, int>> anchor;
    if (keepView && _count > 0) {
        const int bottom = value + std::max(1, viewport()->height());
        for (qsizetype i = rowAtOffset(value); i < _count && top(i) < bottom; ++i) {
            if (newOf[size_t(i)] >= 0) {
                anchor = {newOf[size_t(i)], value - top(i)};
                break;
            }
        }
    }

    std::vector<RowHeight> heights(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype old = oldOf[size_t(i)];
        if (old < 0 || old >= _count)
            continue;
        // A changed row keeps its old height as an estimate, but loses its widths, so relayout()
        // measures it again once it is built.
        heights[size_t(i)] = _heights[size_t(old)];
        if (changed[size_t(i)])
            heights[size_t(i)].forget();
    }

    std::map<qsizetype, QPointer<QWidget>> built;
    for (const auto& [index, widget] : _built) {
        if (!widget)
            continue;
        if (const qsizetype next = newOf[size_t(index)]; next >= 0)
            built.emplace(next, widget);
        else
            release(widget);
    }
    _built = std::move(built);
    _heights = std::move(heights);
    _heightSum = 0;
    _heightCount = 0;
    for (const RowHeight& slot : _heights) {
        if (slot.height >= 0) {
            _heightSum += slot.height;
            ++_heightCount;
        }
    }
    _count = count;
    _topsDirty = true;
    // Bound after _count, _heights and _built all use the new indexes, so a binder that asks for a
    // row's widget or rectangle gets the new row's.
    for (const auto& [index, widget] : _built) {
        if (changed[size_t(index)])
            bindRow(widget, index);
    }
    if (anchor)
        _wanted = top(anchor->first) + anchor->second;
    else
        _wanted = value;
    // While the list is hidden this returns at once and _wanted stays set, so the place is
    // restored by the layout in showEvent().
    relayout();
}

QWidget* LiveListViewBase::obtain(qsizetype index) {
    while (!_spare.empty()) {
        QPointer<QWidget> widget = _spare.back();
        _spare.pop_back();
        if (!widget)
            continue;
        bindRow(widget, index);
        // Its hint for this entry, so that the layout request the binding sent measures
        // nothing a known height already says.
        _hints.insert(widget, widget->sizeHint());
        return widget;
    }
    // A null from createRow() is passed on; relayout() then leaves that row as a gap and goes on
    // with the next.
    QWidget* widget = createRow(index);
    if (!widget)
        return nullptr;
    ++_created;
    widget->setParent(viewport());
    return widget;
}

void LiveListViewBase::release(QWidget* widget) {
    // Hidden at once; deleted later when the pool is full, as the row may be the one whose
    // event led here.
    widget->hide();
    if (static_cast<qsizetype>(_spare.size()) < std::max(kMinSpare, _bandRows)) {
        _spare.emplace_back(widget);
    } else {
        // The hints are keyed by address, and a later widget could be given the same one.
        _hints.remove(widget);
        widget->deleteLater();
    }
}

void LiveListViewBase::measureRow(qsizetype index, QWidget* widget) {
    ++_measures;
    _hints.insert(widget, widget->sizeHint());
    int height = widget->hasHeightForWidth() ? widget->heightForWidth(_width) : -1;
    if (height < 0)
        height = widget->sizeHint().height();
    height = std::max(height, widget->minimumSizeHint().height());
    height = std::clamp(height, widget->minimumHeight(), widget->maximumHeight());
    RowHeight& slot = _heights[size_t(index)];
    const bool wasEstimate = slot.height < 0;
    // Read before the slot changes, because the old value may come from the estimate or from the
    // height at the other width.
    const int before = heightOf(index);
    if (wasEstimate)
        ++_heightCount;
    else
        _heightSum -= slot.height;
    _heightSum += height;
    // The last height at another width is kept. A row of 60 at width 400 that measures 80 at 300
    // holds both, so going back to 400 needs no measuring.
    if (slot.width != _width && slot.width >= 0) {
        slot.otherWidth = slot.width;
        slot.otherHeight = slot.height;
    }
    slot.width = _width;
    slot.height = height;
    // A first measurement can also move the mean used for unmeasured rows, so the tops are stale
    // even if this row's height equals its estimate.
    if (wasEstimate || before != height)
        _topsDirty = true;
}

bool LiveListViewBase::knownAtWidth(qsizetype index) const {
    const RowHeight& slot = _heights[size_t(index)];
    return slot.width == _width || slot.otherWidth == _width;
}

// Prefers a height measured at the current width, then the last one at whatever width, then the
// mean of the known heights. Out of range is 0.
int LiveListViewBase::heightOf(qsizetype index) const {
    if (index < 0 || index >= _count)
        return 0;
    const RowHeight& slot = _heights[size_t(index)];
    if (slot.otherWidth == _width && slot.width != _width)
        return slot.otherHeight;
    if (slot.height >= 0)
        return slot.height;
    return estimate();
}

int LiveListViewBase::estimate() const {
    return _heightCount ? static_cast<int>(_heightSum / _heightCount) : kFirstEstimate;
}

// Each top is the sum of the heights before it, with one more element for the total. Heights 40,
// unmeasured and 60 with a mean of 50 give 0, 40, 90, 150.
void LiveListViewBase::updateTops() const {
    if (!_topsDirty && _tops.size() == static_cast<size_t>(_count) + 1)
        return;
    const int fallback = estimate();
    _tops.resize(static_cast<size_t>(_count) + 1);
    int y = 0;
    for (size_t i = 0; i < static_cast<size_t>(_count); ++i) {
        _tops[i] = y;
        const RowHeight& slot = _heights[i];
        if (slot.otherWidth == _width && slot.width != _width)
            y += slot.otherHeight;
        else
            y += slot.height >= 0 ? slot.height : fallback;
    }
    _tops[static_cast<size_t>(_count)] = y;
    _topsDirty = false;
}

// The index may equal the row count, which gives the bottom of the content; releaseFar() relies on
// that for the last row's lower edge.
int LiveListViewBase::top(qsizetype index) const {
    updateTops();
    return _tops[static_cast<size_t>(std::clamp<qsizetype>(index, 0, _count))];
}

qsizetype LiveListViewBase::rowAtOffset(int y) const {
    if (_count == 0)
        return 0;
    updateTops();
    // The total is left out of the search. With tops 0, 40, 90 and total 150, offset 89 gives row
    // 1 and 90 gives row 2; offsets outside the content clamp to the first or last row.
    const auto it = std::upper_bound(_tops.begin(), _tops.end() - 1, y);
    return std::clamp<qsizetype>(it - _tops.begin() - 1, 0, _count - 1);
}

void LiveListViewBase::releaseFar(int value, int viewHeight) {
    // Far rows go back to the pool, but never the one holding the focus.
    const QWidget* focus = QApplication::focusWidget();
    const int keepFrom = value - kDropExtent;
    const int keepTo = value + viewHeight + kDropExtent;
    for (auto it = _built.begin(); it != _built.end();) {
        const qsizetype index = it->first;
        QWidget* widget = it->second;
        // The drop distance exceeds the build distance, so small scrolls back and forth do not
        // swap widgets. At 1000 with a view of 400, rows are built from 750 to 1650 but dropped
        // outside 500 to 1900.
        const bool far = top(index + 1) < keepFrom || top(index) > keepTo;
        const bool focused = widget && focus && widget->isAncestorOf(focus);
        if (!widget || (far && !focused)) {
            if (widget)
                release(widget);
            it = _built.erase(it);
        } else {
            ++it;
        }
    }
}

void LiveListViewBase::relayout() {
    if (_inLayout || !isVisible())
        return;
    // Setting the range and value of the bar below calls scrollContentsBy(), which would start a
    // second layout inside this one.
    _inLayout = true;
    QScrollBar* bar = verticalScrollBar();
    const int viewHeight = viewport()->height();
    const int width = std::max(0, viewport()->width());
    if (width != _width) {
        _width = width;
        _topsDirty = true;
    }
    // Built rows not measured for this entry and width.
    for (const auto& [index, widget] : _built) {
        if (widget && !knownAtWidth(index))
            measureRow(index, widget);
    }

    // Rows on screen stay where they are while estimates above them turn into heights: the
    // anchor is the first built row in view, else the row at the top.
    int value = _wanted.value_or(bar->value());
    _wanted.reset();
    qsizetype anchor = rowAtOffset(value);
    for (qsizetype index = anchor; index < _count && top(index) < value + viewHeight; ++index) {
        if (rowWidget(index)) {
            anchor = index;
            break;
        }
    }
    // Negative when the anchor starts below the view's top. With the view at 500 and the anchor at
    // 480 it is 20; if measuring moves the anchor to 530, settle() puts the view at 550.
    const int anchorDelta = value - top(anchor);
    const auto settle = [&] {
        value = std::clamp(top(anchor) + anchorDelta, 0, std::max(0, contentHeight() - viewHeight));
    };
    settle();
    // Rows leaving first, so that the rows coming take their widgets.
    releaseFar(value, viewHeight);

    // Building rows turns estimates into heights, which moves the band; a few passes settle it.
    for (int pass = 0; pass < 8 && _count > 0; ++pass) {
        const qsizetype first = rowAtOffset(value - kCacheExtent);
        const qsizetype last = rowAtOffset(value + viewHeight + kCacheExtent);
        bool changed = false;
        for (qsizetype index = first; index <= last; ++index) {
            if (rowWidget(index))
                continue;
            QWidget* widget = obtain(index);
            if (!widget)
                continue;
            _built.emplace(index, widget);
            if (knownAtWidth(index))
                continue;
            const int before = heightOf(index);
            measureRow(index, widget);
            changed = changed || heightOf(index) != before;
        }
        if (!changed)
            break;
        // The heights just measured may have moved the anchor, so the next pass looks for rows
        // missing from the moved band.
        settle();
    }
    releaseFar(value, viewHeight);
    _bandRows = std::max(_bandRows, builtRowCount());

    bar->setPageStep(viewHeight);
    // The range comes before the value, since the bar clamps a value to the range it has; the
    // value is read back for the same reason.
    bar->setRange(0, std::max(0, contentHeight() - viewHeight));
    bar->setValue(value);
    value = bar->value();
    for (const auto& [index, widget] : _built) {
        if (!widget)
            continue;
        widget->setGeometry(0, top(index) - value, _width, heightOf(index));
        // Pooled and newly parented widgets are hidden, and are shown once they have their
        // geometry.
        if (widget->isHidden())
            widget->show();
    }
    _inLayout = false;
}

void LiveListViewBase::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// The distances are not needed: relayout() places rows from the bar's value.
void LiveListViewBase::scrollContentsBy(int, int) {
    relayout();
}

void LiveListViewBase::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    relayout();
}

bool LiveListViewBase::viewportEvent(QEvent* event) {
    // A row's size hint changed (its text, its font, a child shown): measure that row again.
    if (event->type() == QEvent::LayoutRequest && !_inLayout && isVisible() && _width >= 0) {
        // The request does not say which row sent it, so each hint is compared with the one stored
        // at its last measurement.
        for (const auto& [index, widget] : _built) {
            if (widget && _hints.value(widget) != widget->sizeHint())
                measureRow(index, widget);
        }
        relayout();
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool LiveListViewBase::focusNextPrevChild(bool next) {
    if (!QAbstractScrollArea::focusNextPrevChild(next))
        return false;
    bringFocusedRowIntoView(this, _built, [this](qsizetype index) { return rowRect(index); });
    return true;
}

}  // namespace ostrune
