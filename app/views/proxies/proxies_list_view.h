#pragma once

// The list layout of the proxies page: every shown group under its header, the expanded ones
// with their rows of cards, in one scrolling list of exact item extents. Only what is in view
// exists: headers in view are widgets, rows are painted with the card painter. The header of
// the group under the top edge stays pinned and is pushed out by the next one.

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <array>
#include <memory>
#include <optional>

#include "models/proxies_list_header_selector_state.h"
#include "models/proxies_list_state.h"
#include "views/proxies/proxies_common.h"
#include "views/proxies/proxies_list_header.h"
#include "views/proxies/proxy_card.h"

namespace ostrune {

namespace rx {
class SubscriptionBase;
}
class AnimationController;
class NullStatus;

// One entry of the list: a group header, a spacer or a row of cards.
struct ProxiesListItem {
    enum class Kind { header, spacer, row };
    Kind kind = Kind::spacer;
    // The group's position among the shown groups.
    qsizetype group = -1;
    // For a row: the position of its first member in the group.
    qsizetype firstMember = 0;
    double height = 0;
};

// The pinned header for a scroll offset x over the header offsets.
ProxiesListHeaderSelectorState pinnedHeaderStateOf(const QList<double>& headerOffsets, double x,
                                                   double headerHeight);
// Where to scroll so that [start, end] shows in a viewport now at top; none when it shows.
std::optional<double> scrollTargetToShow(double viewport, double end, double top, double start);

class ProxiesListView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double kInset = 16;
    static constexpr double kSpacing = 8;
    static inline const QString kStorageKey = QStringLiteral("proxies_list");

    explicit ProxiesListView(QWidget* parent = nullptr);
    ~ProxiesListView() override;

    const ProxiesListState& state() const { return _state; }
    const QList<ProxiesListItem>& items() const { return _items; }
    const QList<double>& headerOffsets() const { return _headerOffsets; }
    std::optional<ProxiesListHeaderSelectorState> pinnedState() const { return _pinned; }
    // The pinned header shown now; null when none.
    ProxiesListHeader* pinnedHeader() const;
    QWidget* pinnedLayer() const { return _pinnedLayer; }
    // The header of the shown group at that position when it is in view.
    ProxiesListHeader* headerOf(qsizetype group) const;
    // Null until the list has been empty once.
    NullStatus* emptyView() const { return _empty; }
    // How many header widgets exist now.
    qsizetype headerWidgetCount() const { return _headers.size(); }
    // How many cells watch their values now.
    qsizetype watchedCount() const { return _cells.size(); }

    // In viewport coordinates; the cell of that member, when its group is expanded.
    std::optional<QRectF> cellRect(qsizetype group, qsizetype member) const;
    ProxyCardLook lookOf(qsizetype group, qsizetype member) const;
    // Top of the item at that position, in content coordinates (the top inset counted).
    double itemTop(qsizetype item) const;

    double scrollOffset() const;
    double maxScrollOffset() const;
    void setScrollOffset(double offset);

    void _adjustHeader();
    ProxiesListHeaderSelectorState _getProxiesListHeaderSelectorState(double x) const;
    void _handleChange(const QSet<QString>& unfoldSet, const QString& groupName);
    void _autoScrollToGroup(const QString& groupName);
    void _scrollToMakeVisibleWithPadding(double viewport, double end, double top, double start);
    double _getGroupOffset(const QString& groupName) const;
    void _scrollToGroupSelected(const QString& groupName);
    void _jumpTo(double target);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Cell;
    struct GroupWatch;
    using CellKey = std::pair<qsizetype, qsizetype>;

    void setState(ProxiesListState state);
    void rebuild();
    void _buildItems();
    void _getItemHeightList();
    void relayout();
    // The items that meet the viewport.
    std::pair<qsizetype, qsizetype> visibleItems() const;
    void syncInView();
    void placePinned();
    ProxiesListHeader* _buildHeader(const Group& group, bool enterAnimation, QWidget* parent);
    // A header of the list for that group: one that left the view when there is one.
    ProxiesListHeader* takeHeader(const Group& group);
    // The headers in the list go back to the pool; the pinned one is given its group anew.
    void recycleHeaders();
    // Every header goes, pooled ones too: they were built for another look.
    void dropHeaders();
    void repaintCell(const CellKey& key);
    void updateTicker();
    std::optional<CellKey> cellAt(const QPoint& point) const;
    QRectF indicatorRect(const CellKey& key) const;
    double cellWidth() const;

    ProxiesListState _state;
    ProxiesLineHeights _lines;
    QList<ProxiesListItem> _items;
    QList<double> _itemTops;
    // Per shown group: the position of its first row among the items; -1 when folded.
    QList<qsizetype> _groupFirstRow;
    QList<double> _headerOffsets;
    double _headerHeight = 0;
    double _viewportHeight = 0;
    std::optional<ProxiesListHeaderSelectorState> _pinned;
    QWidget* _pinnedLayer;
    QPointer<ProxiesListHeader> _pinnedHeader;
    // The group and look the pinned header was built for.
    qsizetype _pinnedGroup = -1;
    bool _pinnedExpanded = false;
    QHash<qsizetype, QPointer<ProxiesListHeader>> _headers;
    // Hidden headers that left the view, by fold state (folded, expanded), taken again before
    // any is built.
    std::array<QList<QPointer<ProxiesListHeader>>, 2> _headerPool;
    QHash<CellKey, std::shared_ptr<Cell>> _cells;
    QHash<qsizetype, std::shared_ptr<GroupWatch>> _groupWatches;
    ProxiesTestingMarks _testing;
    ProxyCardCache _cardCache;
    std::optional<CellKey> _hover;
    bool _hoverIndicator = false;
    std::optional<CellKey> _pressed;
    bool _pressedIndicator = false;
    NullStatus* _empty = nullptr;
    AnimationController* _ticker;
    AnimationController* _scroller;
    double _scrollFrom = 0;
    double _scrollTo = 0;
    bool _followsTheme = false;
    bool _restored = false;
    bool _builtOnce = false;
};

}  // namespace ostrune
