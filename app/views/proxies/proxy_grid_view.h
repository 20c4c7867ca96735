#pragma once

// The cards of one group as a grid of uniform cells that paints only the rows in view. The
// cells in view watch their own delay and description; the grid watches the group's choice.
// A change repaints the cells it touches.

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "enum/enum.h"
#include "models/proxy.h"
#include "views/proxies/proxy_card.h"

namespace ostrune {

namespace rx {
class SubscriptionBase;
}
class AnimationController;

class ProxyGridView final : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kSpacing = 8;

    explicit ProxyGridView(QWidget* parent = nullptr);
    ~ProxyGridView() override;

    // The shown members of a group and how to lay them out; watches follow.
    void setGroup(const QString& groupName, GroupType groupType, QList<Proxy> members,
                  std::optional<QString> testUrl, qint64 columns, ProxyCardType cardType);
    // New line heights (the text scale changed): new card heights.
    void setLineHeights(const ProxiesLineHeights& lines);

    QString groupName() const { return _groupName; }
    GroupType groupType() const { return _groupType; }
    const QList<Proxy>& members() const { return _members; }
    std::optional<QString> testUrl() const { return _testUrl; }
    qint64 columns() const { return _columns; }
    ProxyCardType cardType() const { return _cardType; }
    double itemHeight() const;
    // In viewport coordinates.
    QRectF cellRect(qsizetype index) const;
    qsizetype indexAt(const QPoint& viewportPoint) const;
    QRectF indicatorRect(qsizetype index) const;
    // What the cell shows now; it must be in view for its live values.
    ProxyCardLook lookOf(qsizetype index) const;

    int scrollOffset() const;
    int maxScrollOffset() const;
    void setScrollOffset(int offset);
    // Eases in to offset over 300 ms on the frame clock.
    void animateScrollTo(int offset);

    // The cells watching their values now.
    qsizetype watchedCount() const { return _cells.size(); }
    bool spinnersRunning() const;

signals:
    void scrolled(int offset);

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

    void relayout();
    std::pair<qsizetype, qsizetype> visibleRange() const;
    // Watches the cells in view and lets go of the others.
    void syncCells();
    void repaintCell(qsizetype index);
    void delayChanged(qsizetype index, const std::optional<qint64>& delay);
    void updateTicker();
    void setHover(qsizetype index, bool onIndicator);
    double fadeProgress(const Cell& cell) const;

    QString _groupName;
    GroupType _groupType = GroupType::Selector;
    QList<Proxy> _members;
    std::optional<QString> _testUrl;
    qint64 _columns = 2;
    ProxyCardType _cardType = ProxyCardType::expand;
    ProxiesLineHeights _lines;
    ProxyCardCache _cardCache;
    std::optional<QString> _selected;
    std::optional<QString> _pinned;
    std::unique_ptr<rx::SubscriptionBase> _selectedWatch;
    std::unique_ptr<rx::SubscriptionBase> _pinnedWatch;
    QHash<qsizetype, std::shared_ptr<Cell>> _cells;
    qsizetype _hover = -1;
    bool _hoverIndicator = false;
    qsizetype _pressed = -1;
    bool _pressedIndicator = false;
    AnimationController* _ticker;
    AnimationController* _scroller;
    int _scrollFrom = 0;
    int _scrollTo = 0;
    bool _followsTheme = false;
};

}  // namespace ostrune
