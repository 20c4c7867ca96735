/*
 * Lays out groups, folded or expanded, as one flat list of items with exact tops, and keeps live
 * only what meets the viewport. New state goes through rebuild, which makes the items and their
 * tops, then relayout, which sizes the scroll bar and calls syncInView. Scrolling comes back
 * through scrollContentsBy, so both paths end in syncInView and _adjustHeader. Cells, group
 * watches and headers are keyed by position in _state, so they have to be cleared whenever _state
 * changes. Rows are painted straight onto the viewport, while headers are child widgets that are
 * pooled and rebound.
 */
#include "views/proxies/proxies_list_view.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "actions/global_state.h"
#include "common/async.h"
#include "common/collection_ext.h"
#include "enum/enum_ext.h"
#include "l10n/app_localizations.h"
#include "providers/proxies_view.h"
#include "providers/proxy_selection.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/motion/curves.h"
#include "views/proxies/delay_test.h"
#include "views/proxies/scroll_position_store.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/scroll/common_scroll_bar.h"
#include "widgets/status/empty_illustrations.h"
#include "widgets/status/null_status.h"

namespace ostrune {

namespace {

// The length of one ticker cycle. paintEvent hands the same ticker value to every card it paints,
// so all spinners turn in step.
constexpr Duration kListSpinnerCycle{1333};

// Fire::immediately runs the callback before this returns, so the caller's watch field is still
// null during that first call. syncInView relies on this to tell the first value from later ones.
template <typename L, typename Cb>
std::unique_ptr<rx::SubscriptionBase> watchListValue(const L& listenable, Cb&& callback) {
    return std::make_unique<rx::Subscription<typename L::Value>>(globalState().container().listen(
        listenable, std::forward<Cb>(callback), rx::Fire::immediately));
}

// The surface behind the pinned header: rows scrolled under it do not show through.
class PinnedLayer final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colour is looked up at each paint, so a theme change needs only a repaint here,
        // unlike the headers, which have to be built again.
        painter.fillRect(rect(), AppTheme::of(this).colorScheme.color(&ColorRoles::surface));
    }
};

}  // namespace

// A cell in view and what it shows live.
struct ProxiesListView::Cell {
    std::optional<qint64> delay;
    QString desc;
    // The watches are declared after the values they write. Members are destroyed in reverse
    // order, so the callbacks end before delay and desc go away.
    std::unique_ptr<rx::SubscriptionBase> delayWatch;
    std::unique_ptr<rx::SubscriptionBase> descWatch;
};

// The choice of a group with rows in view.
struct ProxiesListView::GroupWatch {
    std::optional<QString> selected;
    std::optional<QString> pinned;
    std::unique_ptr<rx::SubscriptionBase> selectedWatch;
    std::unique_ptr<rx::SubscriptionBase> pinnedWatch;
};

// The offset grows from 0 as the next header comes up against the pinned one. With a header height
// of 40, spacing 8 and the next header at 200, pushing starts at 152, so x = 170 gives 18. The
// layer is then 16 + 40 + 8 = 64 high and sits at -18, which puts its bottom edge at 46, just
// where the next header's top is (16 + 200 - 170).
ProxiesListHeaderSelectorState pinnedHeaderStateOf(const QList<double>& headerOffsets, double x,
                                                   double headerHeight) {
    const qsizetype index = DoubleListExt::findInterval(headerOffsets, x);
    double push = 0;
    // For the last group there is no next header, so nothing pushes and the offset stays 0.
    if (index + 1 < headerOffsets.size() && index + 1 >= 0) {
        const double next = headerOffsets[index + 1];
        const double start = next - headerHeight - ProxiesListView::kSpacing;
        if (start < x && x < next)
            push = x - start;
    }
    return {std::max(push, 0.0), qint64(index)};
}

// Take a viewport of 400 scrolled to 100, so 100 to 500 shows. A range of 150 to 200 needs no
// move. A range above goes to its own start. A range below, 600 to 650, gives 650 - 400 + 24 =
// 274, which leaves 24 free under it.
std::optional<double> scrollTargetToShow(double viewport, double end, double top, double start) {
    const double bottom = top + viewport;
    if (start >= top && end <= bottom)
        return std::nullopt;
    if (end <= top)
        return start;
    if (start >= bottom)
        return end - viewport + 24;
    // Reached when the range is cut by an edge; the edge that cuts it decides. With 100 to 500
    // showing, 80 to 130 compares 30 with 420 and scrolls up to 80, while 480 to 530 compares 430
    // with 20 and scrolls down to 530 - 400 + 24 = 154.
    return std::abs(end - top) >= std::abs(bottom - start) ? end - viewport + 24 : start;
}

ProxiesListView::ProxiesListView(QWidget* parent)
    : QAbstractScrollArea(parent),
      _lines(ProxiesLineHeights::current()),
      _pinnedLayer(new PinnedLayer(viewport())),
      _testing(std::make_shared<QSet<QString>>()),
      _ticker(new AnimationController(this, kListSpinnerCycle)),
      _scroller(new AnimationController(this, Duration(300))) {
    setObjectName(QStringLiteral("proxiesListView"));
    _pinnedLayer->setObjectName(QStringLiteral("proxiesListPinned"));
    _pinnedLayer->hide();
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* bar = new CommonScrollBar(Qt::Vertical, this);
    bar->setThumbVisibility(true);
    bar->setTrackVisibility(true);
    setVerticalScrollBar(bar);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    _headerHeight = listHeaderHeightOf(_lines);

    // Each tick repaints just the cells whose test is running, not the whole viewport. The closing
    // updateTicker stops the ticker from within its own tick once no such cell is left.
    connect(_ticker, &AnimationController::valueChanged, this, [this] {
        for (auto it = _cells.cbegin(); it != _cells.cend(); ++it) {
            if (delayIndicatorKind((*it)->delay) == DelayIndicatorKind::running)
                repaintCell(it.key());
        }
        updateTicker();
    });
    // The end points are fixed by _jumpTo and only the fraction moves. Going from 100 to 500, an
    // eased value of 0.25 sets the offset to 200.
    connect(_scroller, &AnimationController::valueChanged, this, [this](double t) {
        const double eased = Curves::easeIn()->transform(t);
        setScrollOffset(_scrollFrom + (_scrollTo - _scrollFrom) * eased);
    });

    rx::Container& container = globalState().container();
    // The watch is set up after the scroll bar, the pinned layer and both controllers, because
    // setState runs a full rebuild that uses them all.
    rx::watch(this, container, proxiesListStateProvider,
              [this](const ProxiesListState& state) { setState(state); });
    rx::listen(
        this, container, proxiesStyleSettingProvider,
        [this](const std::optional<ProxiesStyleProps>& previous, const ProxiesStyleProps& next) {
            if (previous && previous->iconStyle == next.iconStyle)
                return;
            // Headers show the icon style they were built with: build them anew.
            dropHeaders();
            syncInView();
            placePinned();
        });
}

ProxiesListView::~ProxiesListView() {
    // The watches call into this view: they end before its members go.
    _cells.clear();
    _groupWatches.clear();
}

// isVisible also looks at the ancestors, so this is null while the whole view is hidden, even
// though the header widget still exists.
ProxiesListHeader* ProxiesListView::pinnedHeader() const {
    return _pinnedLayer->isVisible() ? _pinnedHeader.data() : nullptr;
}

ProxiesListHeader* ProxiesListView::headerOf(qsizetype group) const {
    const auto it = _headers.constFind(group);
    return it == _headers.cend() ? nullptr : it->data();
}

void ProxiesListView::setState(ProxiesListState state) {
    _state = std::move(state);
    rebuild();
}

// The items and tops have to be ready before relayout, which reads them for the scroll range and
// the visible span. The old headers go to the pool before that, so syncInView inside relayout can
// take them again instead of building new ones.
void ProxiesListView::rebuild() {
    _buildItems();
    _getItemHeightList();
    // Positions may mean other groups now: what was built for them goes.
    recycleHeaders();
    _cells.clear();
    _groupWatches.clear();
    _hover.reset();
    _pressed.reset();
    // With no valid group recorded, placePinned gives the pinned header its group again even when
    // the index comes out the same.
    _pinnedGroup = -1;
    const bool empty = _state.groups.isEmpty();
    if (empty) {
        const AppLocalizations* texts = AppLocalizations::maybeOf(this);
        if (!texts)
            texts = AppLocalizations::current();
        // Built the first time there is nothing to show.
        if (!_empty)
            _empty = new NullStatus(QString(), new ProxyEmptyIllustration, this);
        _empty->label()->setText(texts ? texts->nullTip(texts->byKey(QStringLiteral("proxies")))
                                       : QStringLiteral("No Proxies yet"));
        _empty->setGeometry(rect());
        _empty->show();
        // The empty view is a sibling of the viewport, both being children of this widget, so it
        // has to be raised to show above it.
        _empty->raise();
    } else if (_empty) {
        _empty->hide();
    }
    relayout();
    // The shown groups may have changed without a scroll: the pinned header follows the
    // clamped position at once.
    _adjustHeader();
}

// Every group gives a header and a spacer, and an expanded one adds a row and a spacer for each
// started set of columns. Five members in 2 columns give rows with firstMember 0, 2 and 4, so 8
// items in all, and for the first group _groupFirstRow is 2. It stays -1 for a folded group and
// for an expanded one without members.
void ProxiesListView::_buildItems() {
    _items.clear();
    _groupFirstRow.fill(-1, _state.groups.size());
    // At least one column, since the loop below steps by this number and would not end with 0.
    const qint64 columns = std::max<qint64>(1, _state.columns);
    const double rowHeight = itemHeightOf(_lines, _state.proxyCardType);
    for (qsizetype g = 0; g < _state.groups.size(); ++g) {
        const Group& group = _state.groups[g];
        _items.append({ProxiesListItem::Kind::header, g, 0, listHeaderHeightOf(_lines)});
        _items.append({ProxiesListItem::Kind::spacer, g, 0, kSpacing});
        if (!_state.currentUnfoldSet.contains(group.name))
            continue;
        if (!group.all.isEmpty())
            _groupFirstRow[g] = _items.size();
        for (qsizetype first = 0; first < group.all.size(); first += columns) {
            _items.append({ProxiesListItem::Kind::row, g, first, rowHeight});
            _items.append({ProxiesListItem::Kind::spacer, g, 0, kSpacing});
        }
    }
}

// Item tops count the top inset, header offsets do not. Heights 40, 8, 60, 8 and then a second
// header give tops 16, 56, 64, 124, 132 and header offsets 0 and 116. A header offset is therefore
// the scroll offset at which that header reaches kInset below the viewport's top, the place where
// the pinned one sits.
void ProxiesListView::_getItemHeightList() {
    _headerHeight = listHeaderHeightOf(_lines);
    _itemTops.clear();
    _headerOffsets.clear();
    double total = 0;
    for (const ProxiesListItem& item : std::as_const(_items)) {
        if (item.kind == ProxiesListItem::Kind::header)
            _headerOffsets.append(total);
        _itemTops.append(kInset + total);
        total += item.height;
    }
    // One extra entry marks the end of the last item, so _itemTops is always one longer than
    // _items. relayout, visibleItems and cellAt count on it.
    _itemTops.append(kInset + total);
}

// A position outside the list gives kInset. The position just past the last item gives the end of
// the list.
double ProxiesListView::itemTop(qsizetype item) const {
    return _itemTops.value(item, kInset);
}

// The gaps between columns come off before dividing. A viewport of 432 with 2 columns leaves 400
// inside the insets, so each cell is (400 - 8) / 2 = 196 wide. A viewport too narrow for the gaps
// gives 0, never a negative width.
double ProxiesListView::cellWidth() const {
    const qint64 columns = std::max<qint64>(1, _state.columns);
    const double width = viewport()->width() - 2 * kInset;
    return std::max(0.0, (width - double(columns - 1) * kSpacing) / double(columns));
}

void ProxiesListView::relayout() {
    _viewportHeight = viewport()->height();
    // The last top already holds the top inset and all heights; the second kInset is the space
    // under the last item.
    const double content = _items.isEmpty() ? 0 : _itemTops.last() + kInset;
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(int(itemHeightOf(_lines, _state.proxyCardType) / 2));
    // When the content got shorter, setRange lowers the current value to the new maximum, and Qt
    // reports that through scrollContentsBy before the lines below run.
    bar->setRange(0, std::max(0, int(std::ceil(content)) - viewport()->height()));
    // The stored position is applied once, and only when there are items and a height:
    // setScrollOffset clamps to the bar's maximum, so an earlier try would lose the position. It
    // has to follow setRange for the same reason.
    if (!_restored && !_items.isEmpty() && viewport()->height() > 0) {
        _restored = true;
        if (const auto stored = ScrollPositionStore::instance().read(kStorageKey))
            setScrollOffset(*stored);
    }
    syncInView();
    viewport()->update();
}

double ProxiesListView::scrollOffset() const {
    return verticalScrollBar()->value();
}

double ProxiesListView::maxScrollOffset() const {
    return verticalScrollBar()->maximum();
}

// The bar holds whole pixels, so the offset is clamped and rounded. Setting the value that is
// already there triggers no scrollContentsBy.
void ProxiesListView::setScrollOffset(double offset) {
    verticalScrollBar()->setValue(int(std::lround(std::clamp(offset, 0.0, maxScrollOffset()))));
}

// A half-open span [first, last). With tops 16, 56, 64, 124, 132 and more below, an offset of 60
// in a viewport of 70 gives first = 1, the spacer from 56 to 64, and last = 4, as the item at 132
// starts below 130. The end entry of _itemTops is left out of both searches.
std::pair<qsizetype, qsizetype> ProxiesListView::visibleItems() const {
    if (_items.isEmpty())
        return {0, 0};
    const double top = scrollOffset();
    const double bottom = top + viewport()->height();
    const auto firstIt = std::upper_bound(_itemTops.cbegin(), _itemTops.cend() - 1, top);
    // Above the top inset no item starts at or before the offset, so the search gives -1, which is
    // raised to 0.
    qsizetype first = std::max<qsizetype>(0, (firstIt - _itemTops.cbegin()) - 1);
    const auto lastIt = std::lower_bound(_itemTops.cbegin(), _itemTops.cend() - 1, bottom);
    const qsizetype last = std::min<qsizetype>(_items.size(), lastIt - _itemTops.cbegin());
    return {first, last};
}

// The fold state is given to a header when it is built and rebind passes only a group, so the
// pools are kept apart by fold state. Entries whose widget has been destroyed meanwhile are
// skipped.
ProxiesListHeader* ProxiesListView::takeHeader(const Group& group) {
    QList<QPointer<ProxiesListHeader>>& pool =
        _headerPool[_state.currentUnfoldSet.contains(group.name) ? 1 : 0];
    while (!pool.isEmpty()) {
        const QPointer<ProxiesListHeader> header = pool.takeLast();
        if (header) {
            header->rebind(group);
            return header;
        }
    }
    // Only the first build fades its headers in; headers that scroll into view do not grow in
    // under the pointer.
    return _buildHeader(group, !_builtOnce, viewport());
}

void ProxiesListView::recycleHeaders() {
    for (const QPointer<ProxiesListHeader>& header : std::as_const(_headers)) {
        if (header) {
            header->hide();
            // The pool is chosen by the header's own fold state, not by _state, which may already
            // hold the new unfold set at this point.
            _headerPool[header->isExpand() ? 1 : 0].append(header);
        }
    }
    _headers.clear();
    _pinnedGroup = -1;
}

// This leaves the list without any header, so the caller has to follow with rebuild, or with
// syncInView and placePinned. deleteLater lets a header that is handling an event finish it first.
void ProxiesListView::dropHeaders() {
    for (const QPointer<ProxiesListHeader>& header : std::as_const(_headers)) {
        if (header) {
            header->hide();
            header->deleteLater();
        }
    }
    _headers.clear();
    for (QList<QPointer<ProxiesListHeader>>& pool : _headerPool) {
        for (const QPointer<ProxiesListHeader>& header : std::as_const(pool)) {
            if (header)
                header->deleteLater();
        }
        pool.clear();
    }
    if (_pinnedHeader) {
        _pinnedHeader->hide();
        _pinnedHeader->deleteLater();
    }
    _pinnedHeader = nullptr;
    _pinnedGroup = -1;
}

// The callbacks hold the view through a QPointer and do nothing once it is gone. onChange reads
// the unfold set when it is called, not when the header was built, so a pooled header does not act
// on an old set. All headers share _testing, so its marks outlive any single header.
ProxiesListHeader* ProxiesListView::_buildHeader(const Group& group, bool enterAnimation,
                                                 QWidget* parent) {
    QPointer<ProxiesListView> self(this);
    auto onChange = [self](const QString& name) {
        if (self)
            self->_handleChange(self->_state.currentUnfoldSet, name);
    };
    auto onLocate = [self](const QString& name) {
        if (self)
            self->_scrollToGroupSelected(name);
    };
    // Built in place, so it takes the theme around it.
    return new ProxiesListHeader(group, onChange, onLocate,
                                 _state.currentUnfoldSet.contains(group.name), enterAnimation,
                                 _testing, parent);
}

// Works out which groups and cells are in view, then brings headers, group watches and cells in
// line with that: what left is released, what stayed is kept, what is new is made. A hidden view
// counts as having nothing in view, so everything is released. Running it again without a change
// keeps the same watches.
void ProxiesListView::syncInView() {
    const auto [first, last] = isVisible() ? visibleItems() : std::pair<qsizetype, qsizetype>{0, 0};
    QSet<qsizetype> headersInView;
    QSet<CellKey> cellsInView;
    QSet<qsizetype> groupsInView;
    const qint64 columns = std::max<qint64>(1, _state.columns);
    for (qsizetype i = first; i < last; ++i) {
        const ProxiesListItem& item = _items[i];
        if (item.kind == ProxiesListItem::Kind::header) {
            headersInView.insert(item.group);
        } else if (item.kind == ProxiesListItem::Kind::row) {
            groupsInView.insert(item.group);
            const qsizetype size = _state.groups[item.group].all.size();
            for (qsizetype m = item.firstMember; m < std::min(size, item.firstMember + columns);
                 ++m)
                cellsInView.insert({item.group, m});
        }
    }
    // Headers: the ones in view exist and sit on their items, the others wait in the pool.
    for (auto it = _headers.begin(); it != _headers.end();) {
        if (!headersInView.contains(it.key()) || !*it) {
            if (*it) {
                (*it)->hide();
                _headerPool[(*it)->isExpand() ? 1 : 0].append(*it);
            }
            it = _headers.erase(it);
        } else {
            ++it;
        }
    }
    const double width = viewport()->width() - 2 * kInset;
    for (qsizetype i = first; i < last; ++i) {
        const ProxiesListItem& item = _items[i];
        if (item.kind != ProxiesListItem::Kind::header)
            continue;
        // This reference points into _headers, so takeHeader must not add to or remove from that
        // hash while it is in use.
        QPointer<ProxiesListHeader>& header = _headers[item.group];
        if (!header)
            header = takeHeader(_state.groups[item.group]);
        header->setGeometry(
            QRectF(kInset, _itemTops[i] - scrollOffset(), width, item.height).toAlignedRect());
        header->show();
    }
    // Headers just made are newer children of the viewport and would otherwise lie above the
    // pinned layer.
    _pinnedLayer->raise();
    // Set only once something was in view, so a pass over a hidden or empty list does not use up
    // the first fade.
    if (first < last)
        _builtOnce = true;

    for (auto it = _groupWatches.begin(); it != _groupWatches.end();) {
        if (!groupsInView.contains(it.key()))
            it = _groupWatches.erase(it);
        else
            ++it;
    }
    for (const qsizetype g : std::as_const(groupsInView)) {
        if (_groupWatches.contains(g))
            continue;
        auto watch = std::make_shared<GroupWatch>();
        _groupWatches.insert(g, watch);
        // The callbacks get a plain pointer because the watch that holds them belongs to this same
        // object and ends with it. A shared pointer here would make the object keep itself alive.
        GroupWatch* raw = watch.get();
        const QString name = _state.groups[g].name;
        // Captures the group's position, which stays right because rebuild clears the group
        // watches on every state change.
        const auto repaintGroup = [this, g] {
            for (auto it = _cells.cbegin(); it != _cells.cend(); ++it)
                if (it.key().first == g)
                    repaintCell(it.key());
        };
        watch->selectedWatch =
            watchListValue(selectedProxyNameProvider(name),
                           [raw, repaintGroup](const std::optional<QString>& next) {
                               raw->selected = next;
                               repaintGroup();
                           });
        watch->pinnedWatch = watchListValue(
            proxyNameProvider(name), [raw, repaintGroup](const std::optional<QString>& next) {
                raw->pinned = next;
                repaintGroup();
            });
    }

    for (auto it = _cells.begin(); it != _cells.end();) {
        if (!cellsInView.contains(it.key()))
            it = _cells.erase(it);
        else
            ++it;
    }
    for (const CellKey& key : std::as_const(cellsInView)) {
        if (_cells.contains(key))
            continue;
        const Group& group = _state.groups[key.first];
        const Proxy& member = group.all[key.second];
        auto cell = std::make_shared<Cell>();
        _cells.insert(key, cell);
        Cell* raw = cell.get();
        cell->delayWatch = watchListValue(delayProvider(DelayKey{member.name, group.testUrl}),
                                          [this, key, raw](const std::optional<qint64>& next) {
                                              raw->delay = next;
                                              repaintCell(key);
                                              // Null during the first, immediate call. The ticker
                                              // is then left to the single updateTicker at the end
                                              // of syncInView rather than being checked for each
                                              // new cell.
                                              if (raw->delayWatch)
                                                  updateTicker();
                                          });
        cell->desc = member.type;
        // A plain node's description is its type: nothing to watch.
        if (_state.proxyCardType == ProxyCardType::expand && !descIsPlainType(member)) {
            cell->descWatch =
                watchListValue(proxyDescProvider(member), [this, key, raw](const QString& desc) {
                    raw->desc = desc;
                    repaintCell(key);
                });
        }
    }
    updateTicker();
}

// Works for cells out of view too. With 2 columns of width 196 and the group's first row at item
// 2, member 5 is in item 2 + 2 * 2 = 6, whose firstMember is 4, so its column is 1 and its left
// edge 16 + 1 * (196 + 8) = 220.
std::optional<QRectF> ProxiesListView::cellRect(qsizetype group, qsizetype member) const {
    const qint64 columns = std::max<qint64>(1, _state.columns);
    if (group < 0 || group >= _groupFirstRow.size() || member < 0 ||
        member >= _state.groups[group].all.size() || _groupFirstRow[group] < 0)
        return std::nullopt;
    // Rows and their spacers alternate after the group's first row.
    const qsizetype i = _groupFirstRow[group] + 2 * (member / columns);
    const ProxiesListItem& item = _items[i];
    const double w = cellWidth();
    const qsizetype column = member - item.firstMember;
    return QRectF(kInset + double(column) * (w + kSpacing), _itemTops[i] - scrollOffset(), w,
                  item.height);
}

// Builds the look from _state and whatever is being watched. Without a group watch the card is
// neither selected nor pinned, and without a cell it has no delay and shows the type. The
// positions are not checked, so they must be valid ones in _state.
ProxyCardLook ProxiesListView::lookOf(qsizetype group, qsizetype member) const {
    const Group& g = _state.groups[group];
    const Proxy& proxy = g.all[member];
    ProxyCardLook look;
    look.name = proxy.name;
    look.cardType = _state.proxyCardType;
    look.secondLine = proxy.type;
    if (const auto watch = _groupWatches.constFind(group); watch != _groupWatches.cend()) {
        look.selected = (*watch)->selected && *(*watch)->selected == proxy.name;
        // The pinned mark is for groups whose type counts as computed; in other groups the same
        // name shows no pin.
        look.pinned = GroupTypeExtension::isComputedSelected(g.type) && (*watch)->pinned &&
                      *(*watch)->pinned == proxy.name;
    }
    if (const auto it = _cells.constFind({group, member}); it != _cells.cend()) {
        look.delay = (*it)->delay;
        if (_state.proxyCardType == ProxyCardType::expand)
            look.secondLine = (*it)->desc;
    }
    return look;
}

// Does nothing for a cell that is folded away or scrolled out of view. The extra pixel on each
// side covers edges that fall between whole pixels.
void ProxiesListView::repaintCell(const CellKey& key) {
    const std::optional<QRectF> rect = cellRect(key.first, key.second);
    if (!rect || rect->bottom() < 0 || rect->top() > viewport()->height())
        return;
    viewport()->update(rect->toAlignedRect().adjusted(-1, -1, 1, 1));
}

// Starts or stops the ticker only when its state has to change, so calling this often does not
// restart the cycle and make the spinners jump.
void ProxiesListView::updateTicker() {
    bool running = false;
    for (const auto& cell : std::as_const(_cells))
        running = running || delayIndicatorKind(cell->delay) == DelayIndicatorKind::running;
    // The spinners turn only while one is in view.
    if (running && isVisible() && !_ticker->isAnimating())
        _ticker->repeat();
    else if ((!running || !isVisible()) && _ticker->isAnimating())
        _ticker->stop();
}

void ProxiesListView::_adjustHeader() {
    const double x = _items.isEmpty() ? 0 : scrollOffset();
    _pinned = _getProxiesListHeaderSelectorState(x);
    placePinned();
}

ProxiesListHeaderSelectorState ProxiesListView::_getProxiesListHeaderSelectorState(double x) const {
    return pinnedHeaderStateOf(_headerOffsets, x, _headerHeight);
}

// Three cases: the header already shows this group with the same data and is only moved; the fold
// state matches but the group or its data differ, so it is rebound; or there is no header or the
// fold state differs, so a new one is built.
void ProxiesListView::placePinned() {
    qsizetype index = _pinned ? qsizetype(_pinned->currentIndex) : -1;
    if (index >= _state.groups.size())
        index = 0;
    if (!_pinned || index < 0 || _state.groups.isEmpty()) {
        _pinnedLayer->hide();
        return;
    }
    const Group& group = _state.groups[index];
    const bool expanded = _state.currentUnfoldSet.contains(group.name);
    if (_pinnedHeader && _pinnedExpanded == expanded &&
        (_pinnedGroup != index || _pinnedHeader->group() != group)) {
        // The same header shows the next group: a scroll past a group builds nothing.
        _pinnedHeader->rebind(group);
        _pinnedGroup = index;
    } else if (!_pinnedHeader || _pinnedGroup != index || _pinnedExpanded != expanded ||
               _pinnedHeader->group() != group) {
        if (_pinnedHeader) {
            _pinnedHeader->hide();
            _pinnedHeader->deleteLater();
        }
        _pinnedHeader = _buildHeader(group, false, _pinnedLayer);
        _pinnedGroup = index;
        _pinnedExpanded = expanded;
    }
    const int width = viewport()->width();
    // High enough for the inset, the header and the spacing below it, so rows stay covered in the
    // gaps as well. The header is a child of the layer, so the push moves only the layer.
    const int height = int(std::ceil(kInset + _headerHeight + kSpacing));
    _pinnedLayer->setGeometry(0, -int(std::lround(_pinned->offset)), width, height);
    _pinnedHeader->setGeometry(int(kInset), int(kInset), width - int(2 * kInset),
                               int(std::ceil(_headerHeight)));
    _pinnedHeader->show();
    _pinnedLayer->show();
    _pinnedLayer->raise();
}

// The scroll comes before the toggle because it uses the offsets of the current layout. The unfold
// set passed in may be the one inside _state, so the copy is taken before updateCurrentUnfoldSet,
// which can lead to a new state. The pinned header is set again after the frame, when the new
// layout can be in place.
void ProxiesListView::_handleChange(const QSet<QString>& unfoldSet, const QString& groupName) {
    _autoScrollToGroup(groupName);
    QSet<QString> next = unfoldSet;
    if (next.contains(groupName))
        next.remove(groupName);
    else
        next.insert(groupName);
    updateCurrentUnfoldSet(next);
    QPointer<ProxiesListView> self(this);
    FrameClock::of(this)->addPostFrameCallback([self] {
        if (self)
            self->_adjustHeader();
    });
}

void ProxiesListView::_autoScrollToGroup(const QString& groupName) {
    const double offset = _getGroupOffset(groupName);
    _scrollToMakeVisibleWithPadding(_viewportHeight, offset + _headerHeight, scrollOffset(),
                                    offset);
}

void ProxiesListView::_scrollToMakeVisibleWithPadding(double viewport, double end, double top,
                                                      double start) {
    if (const std::optional<double> target = scrollTargetToShow(viewport, end, top, start))
        setScrollOffset(*target);
}

// Gives 0 when the content fits the viewport, and the first header's offset for an unknown group.
// The index is found in getCurrentGroups but used on offsets made from _state.groups, so both have
// to list the groups in the same order.
double ProxiesListView::_getGroupOffset(const QString& groupName) const {
    if (maxScrollOffset() <= 0 || _headerOffsets.isEmpty())
        return 0;
    const QList<Group> groups = getCurrentGroups();
    qsizetype index = -1;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        if (groups[i].name == groupName) {
            index = i;
            break;
        }
    }
    if (index < 0 || index >= _headerOffsets.size())
        return _headerOffsets.first();
    return _headerOffsets[index];
}

// For an unknown name the member list stays empty. The sum may lie past the end of the content;
// _jumpTo clamps it.
void ProxiesListView::_scrollToGroupSelected(const QString& groupName) {
    QList<Proxy> members;
    for (const Group& group : getCurrentGroups()) {
        if (group.name == groupName) {
            members = group.all;
            break;
        }
    }
    _jumpTo(_getGroupOffset(groupName) + kSpacing + getScrollToSelectedOffset(groupName, members));
}

// The end points are stored before the controller is reset, since setValue(0) may report a value
// and the handler would then use those of an earlier jump. A jump made during another one starts
// from where the list is now. Clamping the target here keeps the movement from stalling at the end
// of the list.
void ProxiesListView::_jumpTo(double target) {
    if (!isVisible() || _items.isEmpty())
        return;
    _scrollFrom = scrollOffset();
    _scrollTo = std::clamp(target, 0.0, maxScrollOffset());
    _scroller->setValue(0);
    _scroller->forward();
}

// Paints rows only, since headers are widgets of their own. The rectangles have to match those of
// cellRect, which repaints and clicks go by.
void ProxiesListView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const ProxyCardPainter cards(this, _lines, &_cardCache);
    const auto [first, last] = visibleItems();
    const QRect dirty = event->rect();
    const double phase = _ticker->value();
    const qint64 columns = std::max<qint64>(1, _state.columns);
    const double w = cellWidth();
    for (qsizetype i = first; i < last; ++i) {
        const ProxiesListItem& item = _items[i];
        if (item.kind != ProxiesListItem::Kind::row)
            continue;
        const qsizetype size = _state.groups[item.group].all.size();
        for (qsizetype c = 0; c < columns; ++c) {
            const qsizetype member = item.firstMember + c;
            // A short last row leaves its remaining cells empty.
            if (member >= size)
                break;
            const QRectF rect(kInset + double(c) * (w + kSpacing), _itemTops[i] - scrollOffset(), w,
                              item.height);
            if (!rect.intersects(dirty))
                continue;
            const CellKey key{item.group, member};
            const ProxyCardInteraction interaction{_hover == key, _pressed == key,
                                                   _hover == key && _hoverIndicator};
            cards.paint(painter, rect, lookOf(item.group, member), interaction, {}, phase);
        }
    }
}

void ProxiesListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    if (_empty)
        _empty->setGeometry(rect());
    relayout();
    _adjustHeader();
}

// The deltas are not used: everything is placed again from the absolute offset, and the viewport
// is repainted whole because the rows are painted, not moved.
void ProxiesListView::scrollContentsBy(int, int) {
    ScrollPositionStore::instance().write(kStorageKey, scrollOffset());
    syncInView();
    _adjustHeader();
    viewport()->update();
}

void ProxiesListView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // The theme callback is registered on the first show, not on each one, so one theme change
    // does not run it several times.
    if (!_followsTheme) {
        _followsTheme = AppTheme::dependOn(this, [this] {
            const ProxiesLineHeights lines = ProxiesLineHeights::current();
            if (lines.bodyMedium != _lines.bodyMedium || lines.bodySmall != _lines.bodySmall ||
                lines.labelSmall != _lines.labelSmall || lines.titleMedium != _lines.titleMedium) {
                _lines = lines;
                // Headers are laid out for the line heights they were built with.
                dropHeaders();
                rebuild();
            } else {
                // Headers take their colours when built.
                dropHeaders();
                syncInView();
                placePinned();
                viewport()->update();
            }
        });
    }
    // Needed on each show, because hideEvent cleared the cells and group watches and the relayout
    // makes them again.
    relayout();
    QPointer<ProxiesListView> self(this);
    FrameClock::of(this)->addPostFrameCallback([self] {
        if (self)
            self->_adjustHeader();
    });
}

void ProxiesListView::hideEvent(QHideEvent* event) {
    QAbstractScrollArea::hideEvent(event);
    // Out of view, the cells let go of what they watch and the spinners stop.
    _cells.clear();
    _groupWatches.clear();
    updateTicker();
}

// The reverse of cellRect. With cells 196 wide, x = 300 inside the inset gives column 1, while x =
// 200 gives column 0 but lies past 196, in the gap, so no cell. Spacers, headers, the space below
// the list and the free places of a short last row give none either.
std::optional<ProxiesListView::CellKey> ProxiesListView::cellAt(const QPoint& point) const {
    const double y = point.y() + scrollOffset();
    const auto it = std::upper_bound(_itemTops.cbegin(), _itemTops.cend(), y);
    const qsizetype i = (it - _itemTops.cbegin()) - 1;
    if (i < 0 || i >= _items.size() || _items[i].kind != ProxiesListItem::Kind::row)
        return std::nullopt;
    const ProxiesListItem& item = _items[i];
    const double w = cellWidth();
    const double x = point.x() - kInset;
    // Tested before the division, as the cast cuts toward zero and would turn a small negative x
    // into column 0.
    if (x < 0)
        return std::nullopt;
    const qsizetype column = qsizetype(x / (w + kSpacing));
    if (column >= _state.columns || x - double(column) * (w + kSpacing) > w)
        return std::nullopt;
    const qsizetype member = item.firstMember + column;
    if (member >= _state.groups[item.group].all.size())
        return std::nullopt;
    return CellKey{item.group, member};
}

// The area is 4 pixels larger on each side than the painted indicator, for hovering and for
// clicks. A cell without a rectangle gives an empty one, which contains no point.
QRectF ProxiesListView::indicatorRect(const CellKey& key) const {
    const std::optional<QRectF> rect = cellRect(key.first, key.second);
    if (!rect)
        return {};
    const ProxyCardPainter painter(this, _lines);
    return painter.geometry(*rect, lookOf(key.first, key.second)).indicator.adjusted(-4, -4, 4, 4);
}

void ProxiesListView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    const std::optional<CellKey> key = cellAt(point);
    const bool onIndicator = key && indicatorRect(*key).contains(point);
    // Moving on and off the indicator within one cell counts as a change too, since the indicator
    // has its own hover look.
    if (key != _hover || onIndicator != _hoverIndicator) {
        const std::optional<CellKey> before = std::exchange(_hover, key);
        _hoverIndicator = onIndicator;
        if (before)
            repaintCell(*before);
        if (key)
            repaintCell(*key);
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void ProxiesListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const QPoint point = event->position().toPoint();
    _pressed = cellAt(point);
    _pressedIndicator = _pressed && indicatorRect(*_pressed).contains(point);
    if (_pressed)
        repaintCell(*_pressed);
}

// A click counts when press and release are on the same cell. A rebuild in between clears
// _pressed, so the release then does nothing. Pressing and releasing on the indicator starts a
// delay test; if only one of the two was on it, the click selects the proxy.
void ProxiesListView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mouseReleaseEvent(event);
    const std::optional<CellKey> pressed = std::exchange(_pressed, std::nullopt);
    if (!pressed)
        return;
    repaintCell(*pressed);
    const QPoint point = event->position().toPoint();
    if (cellAt(point) != pressed)
        return;
    const Group& group = _state.groups[pressed->first];
    const Proxy member = group.all[pressed->second];
    if (_pressedIndicator && indicatorRect(*pressed).contains(point)) {
        // A running test is not started again.
        if (delayIndicatorKind(lookOf(pressed->first, pressed->second).delay) !=
            DelayIndicatorKind::running)
            detach(proxyDelayTest(member, group.testUrl), QStringLiteral("proxyDelayTest"));
        return;
    }
    changeProxy(group.name, group.type, member.name);
}

// Leaving the viewport sends no further mouse move, so the hover is cleared here. _hoverIndicator
// may stay set, because paintEvent uses it only together with _hover.
bool ProxiesListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave && _hover) {
        const CellKey before = *_hover;
        _hover.reset();
        repaintCell(before);
    }
    return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace ostrune
