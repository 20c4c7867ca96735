/*
 * Lays out a group's members as a scrolling grid, draws the cards in view and turns presses into
 * delay tests or a change of proxy. Layout, scrolling and showing all lead to syncCells, which
 * keeps a Cell with live watches for each index in visibleRange and drops the others. A watched
 * change updates its Cell and schedules a repaint of that card; paintEvent then reads the Cell.
 * updateTicker keeps one shared ticker going while some Cell spins or fades. Cells are keyed by
 * index, so they must be cleared whenever the member list changes.
 */
#include "views/proxies/proxy_grid_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>

#include "actions/global_state.h"
#include "common/async.h"
#include "enum/enum_ext.h"
#include "providers/proxy_selection.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/motion/curves.h"
#include "views/proxies/delay_test.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/scroll/common_scroll_bar.h"

namespace ostrune {

namespace {

constexpr Duration kSpinnerCycle{1333};
constexpr qint64 kFadeMs = 300;

template <typename L, typename Cb>
std::unique_ptr<rx::SubscriptionBase> watchValue(const L& listenable, Cb&& callback) {
    // The callback runs once inside listen, before the returned pointer is stored, so a callback
    // can tell its start value by its watch still being null.
    return std::make_unique<rx::Subscription<typename L::Value>>(globalState().container().listen(
        listenable, std::forward<Cb>(callback), rx::Fire::immediately));
}

}  // namespace

// A cell in view: its live values and the change of its indicator.
struct ProxyGridView::Cell {
    std::optional<qint64> delay;
    QString desc;
    ProxyCardIndicatorFade fade;
    // Frame clock time in milliseconds; it has a meaning only while fade.progress is below 1.
    qint64 fadeStart = 0;
    // Both callbacks hold a plain pointer to this cell, so the cell must own the watches: they end
    // with it.
    std::unique_ptr<rx::SubscriptionBase> delayWatch;
    std::unique_ptr<rx::SubscriptionBase> descWatch;
};

ProxyGridView::ProxyGridView(QWidget* parent)
    : QAbstractScrollArea(parent),
      _lines(ProxiesLineHeights::current()),
      _ticker(new AnimationController(this, kSpinnerCycle)),
      _scroller(new AnimationController(this, Duration(300))) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new CommonScrollBar(Qt::Vertical, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_Hover);
    // Repaints are requested before updateTicker stores the new progress. A fade that has just run
    // out still counts as below 1 here, which gives it a last frame at its end state; the other
    // order would leave it slightly short.
    connect(_ticker, &AnimationController::valueChanged, this, [this] {
        const auto [first, last] = visibleRange();
        for (qsizetype i = first; i < last; ++i) {
            const auto it = _cells.constFind(i);
            if (it == _cells.cend())
                continue;
            const Cell& cell = **it;
            if (delayIndicatorKind(cell.delay) == DelayIndicatorKind::running ||
                cell.fade.progress < 1) {
                repaintCell(i);
            }
        }
        updateTicker();
    });
    connect(_scroller, &AnimationController::valueChanged, this, [this](double t) {
        const double eased = Curves::easeIn()->transform(t);
        setScrollOffset(int(std::lround(_scrollFrom + (_scrollTo - _scrollFrom) * eased)));
    });
}

ProxyGridView::~ProxyGridView() {
    // The watches call into this grid: they end before its members go.
    _cells.clear();
    _selectedWatch.reset();
    _pinnedWatch.reset();
}

void ProxyGridView::setGroup(const QString& groupName, GroupType groupType, QList<Proxy> members,
                             std::optional<QString> testUrl, qint64 columns,
                             ProxyCardType cardType) {
    // Compared before the fields below are overwritten. Columns and group type are left out
    // because the cells stay valid without them: going from 2 to 3 columns moves index 5 from row
    // 2 to row 1, but its member and watches are the same.
    const bool sameWatches = groupName == _groupName && testUrl == _testUrl &&
                             cardType == _cardType && members == _members;
    _groupType = groupType;
    // cellRect, indexAt and relayout divide by the column count, so it never drops below 1.
    _columns = std::max<qint64>(1, columns);
    if (!sameWatches) {
        _cells.clear();
        _members = std::move(members);
        _testUrl = std::move(testUrl);
        _cardType = cardType;
    }
    // The null check covers the first call, where an empty group name would equal the default. The
    // members are replaced before this point because the new watches call back at once and walk
    // through them.
    if (groupName != _groupName || !_selectedWatch) {
        _groupName = groupName;
        _selectedWatch = watchValue(selectedProxyNameProvider(_groupName),
                                    [this](const std::optional<QString>& next) {
                                        const std::optional<QString> previous = _selected;
                                        _selected = next;
                                        // Repaints the card that loses the choice and the one that
                                        // gains it. An empty optional equals no name, so going
                                        // from no choice to one repaints just the new card. The
                                        // loop does not stop at a match, so members sharing a name
                                        // are all repainted.
                                        for (qsizetype i = 0; i < _members.size(); ++i) {
                                            const QString& name = _members[i].name;
                                            if (name == previous || name == next)
                                                repaintCell(i);
                                        }
                                    });
        _pinnedWatch =
            watchValue(proxyNameProvider(_groupName), [this](const std::optional<QString>& next) {
                const std::optional<QString> previous = _pinned;
                // Kept for every group type; lookOf decides whether the mark shows.
                _pinned = next;
                for (qsizetype i = 0; i < _members.size(); ++i) {
                    const QString& name = _members[i].name;
                    if (name == previous || name == next)
                        repaintCell(i);
                }
            });
    }
    relayout();
}

void ProxyGridView::setLineHeights(const ProxiesLineHeights& lines) {
    _lines = lines;
    relayout();
}

double ProxyGridView::itemHeight() const {
    return itemHeightOf(_lines, _cardType);
}

QRectF ProxyGridView::cellRect(qsizetype index) const {
    const double width = viewport()->width();
    // The gaps lie between columns, not at the edges. With a width of 408 and 2 columns a cell is
    // (408 - 8) / 2 = 200 wide, and index 3 falls in row 1, column 1, with its left edge at 208.
    // The top is negative once the row has scrolled past the upper edge.
    const double cellWidth = (width - double(_columns - 1) * kSpacing) / double(_columns);
    const qsizetype row = index / _columns;
    const qsizetype column = index % _columns;
    const double top = double(row) * (itemHeight() + kSpacing) - verticalScrollBar()->value();
    return {double(column) * (cellWidth + kSpacing), top, cellWidth, itemHeight()};
}

qsizetype ProxyGridView::indexAt(const QPoint& point) const {
    const double h = itemHeight() + kSpacing;
    const double y = point.y() + verticalScrollBar()->value();
    // The cast below truncates towards zero, so without this a point just above the content would
    // land in row 0.
    if (y < 0)
        return -1;
    const qsizetype row = qsizetype(y / h);
    if (y - double(row) * h > itemHeight())
        return -1;
    const double cellWidth =
        (viewport()->width() - double(_columns - 1) * kSpacing) / double(_columns);
    const qsizetype column = qsizetype(point.x() / (cellWidth + kSpacing));
    // The inverse of cellRect, where a gap belongs to no cell. With cells of 200 and a step of
    // 208, x = 203 gives column 0 but lies beyond its 200, so nothing is hit; x = 210 gives column
    // 1.
    if (column >= _columns || point.x() - double(column) * (cellWidth + kSpacing) > cellWidth)
        return -1;
    const qsizetype index = row * _columns + column;
    // The last row may be partly filled: with 5 members in 2 columns, the free place at index 5 is
    // no hit.
    return index < _members.size() ? index : -1;
}

ProxyCardLook ProxyGridView::lookOf(qsizetype index) const {
    const Proxy& member = _members[index];
    ProxyCardLook look;
    look.name = member.name;
    look.cardType = _cardType;
    look.selected = _selected && *_selected == member.name;
    look.pinned =
        GroupTypeExtension::isComputedSelected(_groupType) && _pinned && *_pinned == member.name;
    // The type stands in until the cell's live description replaces it, and stays for cells out of
    // view, which also report no delay.
    look.secondLine = member.type;
    if (const auto it = _cells.constFind(index); it != _cells.cend()) {
        look.delay = (*it)->delay;
        if (_cardType == ProxyCardType::expand)
            look.secondLine = (*it)->desc;
    }
    return look;
}

QRectF ProxyGridView::indicatorRect(qsizetype index) const {
    const ProxyCardPainter painter(this, _lines);
    const ProxyCardLook look = lookOf(index);
    // A little more than the glyph, so the bolt is easy to hit.
    return painter.geometry(cellRect(index), look).indicator.adjusted(-4, -4, 4, 4);
}

int ProxyGridView::scrollOffset() const {
    return verticalScrollBar()->value();
}

int ProxyGridView::maxScrollOffset() const {
    return verticalScrollBar()->maximum();
}

void ProxyGridView::setScrollOffset(int offset) {
    // The bar limits the offset to its range. If the value changes, scrollContentsBy follows,
    // which syncs the cells and emits scrolled.
    verticalScrollBar()->setValue(offset);
}

void ProxyGridView::animateScrollTo(int offset) {
    // Both ends are set before the value returns to 0, as the scroller's listener reads them at
    // each change. A call during a running scroll starts from the place reached so far.
    _scrollFrom = scrollOffset();
    _scrollTo = std::clamp(offset, 0, maxScrollOffset());
    _scroller->setValue(0);
    _scroller->forward();
}

bool ProxyGridView::spinnersRunning() const {
    return _ticker->isAnimating();
}

void ProxyGridView::relayout() {
    // Rounds up, so 5 members in 2 columns make 3 rows. With cards 60 high the content is 3 * 60 +
    // 2 * 8 = 196, and a viewport of 150 leaves a scroll range of 0 to 46.
    const qsizetype rows = (_members.size() + _columns - 1) / _columns;
    const double content = rows > 0 ? double(rows) * itemHeight() + double(rows - 1) * kSpacing : 0;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(int(itemHeight() / 2));
    // A smaller range can pull the current value back and so emit scrolled from within the layout.
    // The range comes before syncCells because the visible rows depend on the value.
    bar->setRange(0, std::max(0, int(std::ceil(content)) - viewport()->height()));
    syncCells();
    viewport()->update();
}

std::pair<qsizetype, qsizetype> ProxyGridView::visibleRange() const {
    // A hidden grid has an empty range, so a setGroup on it creates no watches; showEvent lays out
    // again and creates them.
    if (_members.isEmpty() || !isVisible())
        return {0, 0};
    const double h = itemHeight() + kSpacing;
    const double top = verticalScrollBar()->value();
    const qsizetype firstRow = qsizetype(std::max(0.0, top / h));
    // The end is exclusive and takes in a row that shows only in part. With a step of 68, an
    // offset of 70 and a height of 150, the rows run from 1 up to but not including 4, which in 2
    // columns means indexes 2 to 7, cut to the member count.
    const qsizetype lastRow = qsizetype((top + viewport()->height()) / h) + 1;
    return {std::min(_members.size(), firstRow * _columns),
            std::min(_members.size(), lastRow * _columns)};
}

void ProxyGridView::syncCells() {
    const auto [first, last] = visibleRange();
    for (auto it = _cells.begin(); it != _cells.end();) {
        if (it.key() < first || it.key() >= last)
            it = _cells.erase(it);
        else
            ++it;
    }
    for (qsizetype i = first; i < last; ++i) {
        // A cell that stays in view keeps its watches and its running fade while the grid scrolls.
        if (_cells.contains(i))
            continue;
        auto cell = std::make_shared<Cell>();
        _cells.insert(i, cell);
        Cell* raw = cell.get();
        // The first call comes inside listen, before the watch is kept: the start value.
        cell->delayWatch = watchValue(delayProvider(DelayKey{_members[i].name, _testUrl}),
                                      [this, i, raw](const std::optional<qint64>& next) {
                                          // The start value is stored without a fade, so a card
                                          // scrolled into view shows its delay straight away
                                          // instead of changing over from the untested state.
                                          if (!raw->delayWatch) {
                                              raw->delay = next;
                                              return;
                                          }
                                          delayChanged(i, next);
                                      });
        cell->desc = _members[i].type;
        // A plain node's description is its type: nothing to watch.
        if (_cardType == ProxyCardType::expand && !descIsPlainType(_members[i])) {
            cell->descWatch =
                watchValue(proxyDescProvider(_members[i]), [this, i, raw](const QString& desc) {
                    raw->desc = desc;
                    repaintCell(i);
                });
        }
    }
    updateTicker();
}

void ProxyGridView::delayChanged(qsizetype index, const std::optional<qint64>& delay) {
    const auto it = _cells.constFind(index);
    if (it == _cells.cend())
        return;
    Cell& cell = **it;
    // Fades only between kinds of indicator: a delay going from 120 to 90 swaps its text at once.
    // The old delay has to be captured here, before it is overwritten below.
    if (delayIndicatorKind(cell.delay) != delayIndicatorKind(delay)) {
        cell.fade = {cell.delay, 0};
        cell.fadeStart = FrameClock::of(this)->now();
    }
    cell.delay = delay;
    repaintCell(index);
    updateTicker();
}

double ProxyGridView::fadeProgress(const Cell& cell) const {
    // A finished fade stays finished, and a new cell, whose progress starts at 1, never has its
    // unset start time read. Otherwise 150 ms after the start gives 150 / 300 = 0.5.
    if (cell.fade.progress >= 1)
        return 1;
    const qint64 elapsed = FrameClock::of(const_cast<ProxyGridView*>(this))->now() - cell.fadeStart;
    return std::clamp(double(elapsed) / double(kFadeMs), 0.0, 1.0);
}

void ProxyGridView::updateTicker() {
    bool needed = false;
    for (const auto& cell : std::as_const(_cells)) {
        // Progress is written back for all cells, even after one has shown that the ticker is
        // needed, because the tick handler relies on the stored value to find fading cells.
        cell->fade.progress = fadeProgress(*cell);
        if (delayIndicatorKind(cell->delay) == DelayIndicatorKind::running ||
            cell->fade.progress < 1) {
            needed = true;
        }
    }
    // The spinners turn only while one is in view.
    if (needed && isVisible() && !_ticker->isAnimating())
        _ticker->repeat();
    else if ((!needed || !isVisible()) && _ticker->isAnimating())
        _ticker->stop();
}

void ProxyGridView::repaintCell(qsizetype index) {
    const QRectF rect = cellRect(index);
    if (rect.bottom() < 0 || rect.top() > viewport()->height())
        return;
    // The margin of one pixel matches the clip in paintEvent, so the area a card may draw on is
    // the area marked for repaint.
    viewport()->update(rect.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void ProxyGridView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const ProxyCardPainter cards(this, _lines, &_cardCache);
    const auto [first, last] = visibleRange();
    const QRect dirty = event->rect();
    // One phase for the whole pass, so all spinners stand at the same angle.
    const double phase = _ticker->value();
    for (qsizetype i = first; i < last; ++i) {
        const QRectF rect = cellRect(i);
        if (!rect.intersects(dirty))
            continue;
        ProxyCardIndicatorFade fade;
        if (const auto it = _cells.constFind(i); it != _cells.cend()) {
            fade = (*it)->fade;
            // Computed afresh on a copy, since a paint can come between two ticks; the stored
            // progress is left to updateTicker.
            fade.progress = fadeProgress(**it);
        }
        const ProxyCardInteraction interaction{i == _hover, i == _pressed,
                                               i == _hover && _hoverIndicator};
        // A rectangle clip keeps the card's look on the plain blit: under the clip of several
        // changed cells the engine blends it span by span on other threads and waits for them.
        painter.setClipRect(rect.toAlignedRect().adjusted(-1, -1, 1, 1));
        cards.paint(painter, rect, lookOf(i), interaction, fade, phase);
    }
}

void ProxyGridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void ProxyGridView::scrollContentsBy(int, int) {
    syncCells();
    viewport()->update();
    emit scrolled(scrollOffset());
}

void ProxyGridView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // Registered at the first show and, once it has succeeded, not again at later ones.
    if (!_followsTheme)
        _followsTheme = AppTheme::dependOn(this, [this] { viewport()->update(); });
    relayout();
}

void ProxyGridView::hideEvent(QHideEvent* event) {
    QAbstractScrollArea::hideEvent(event);
    // Out of view, the cells let go of what they watch and the spinners stop.
    _cells.clear();
    updateTicker();
}

void ProxyGridView::setHover(qsizetype index, bool onIndicator) {
    if (index == _hover && onIndicator == _hoverIndicator)
        return;
    const qsizetype before = _hover;
    _hover = index;
    _hoverIndicator = onIndicator;
    // When only the indicator part changed, both indexes are the same card, and Qt merges the two
    // requests.
    if (before >= 0)
        repaintCell(before);
    if (index >= 0)
        repaintCell(index);
}

void ProxyGridView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const qsizetype index = indexAt(point);
    setHover(index, index >= 0 && indicatorRect(index).contains(point));
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ProxyGridView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const QPoint point = event->position().toPoint();
    _pressed = indexAt(point);
    _pressedIndicator = _pressed >= 0 && indicatorRect(_pressed).contains(point);
    if (_pressed >= 0)
        repaintCell(_pressed);
}

void ProxyGridView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    // Cleared before any return, so the pressed look ends even when the pointer has slid off the
    // card.
    const qsizetype pressed = std::exchange(_pressed, -1);
    if (pressed < 0)
        return;
    repaintCell(pressed);
    const QPoint point = event->position().toPoint();
    // Releasing elsewhere cancels the press. As indexAt checks against the current members, a
    // match also proves that the index is still in range if the list changed meanwhile.
    if (indexAt(point) != pressed)
        return;
    const Proxy member = _members[pressed];
    // A test needs both press and release on the indicator; with either one elsewhere on the same
    // card, the press counts as choosing the proxy.
    if (_pressedIndicator && indicatorRect(pressed).contains(point)) {
        // A running test is not started again.
        if (delayIndicatorKind(lookOf(pressed).delay) != DelayIndicatorKind::running)
            detach(proxyDelayTest(member, _testUrl), QStringLiteral("proxyDelayTest"));
        return;
    }
    changeProxy(_groupName, _groupType, member.name);
}

bool ProxyGridView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::Leave:
            setHover(-1, false);
            break;
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(event);
            const qsizetype index = indexAt(help->pos());
            if (index >= 0 && _cardType != ProxyCardType::expand) {
                const ProxyCardPainter painter(this, _lines);
                const ProxyCardLook look = lookOf(index);
                const QRectF rect = cellRect(index);
                // The event's position is in viewport coordinates, like cellRect. The text is
                // measured only once the pointer is known to be over the second line.
                if (painter.geometry(rect, look).secondLine.contains(help->pos()) &&
                    painter.secondLineIsCut(rect, look)) {
                    QToolTip::showText(help->globalPos(), look.secondLine, viewport());
                    return true;
                }
            }
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        default:
            break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace ostrune
