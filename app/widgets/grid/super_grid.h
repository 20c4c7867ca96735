#pragma once

// The card grid in edit mode: every card wobbles and carries a delete button; a card dragged
// with the mouse lets the others slide to where they would go if it were dropped under the
// pointer, and a drop flies a copy of it into its new slot and reorders the list.

#include <QCoro/QCoroTask>
#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

#include "common/async.h"
#include "common/scheduler.h"

class QAbstractScrollArea;

namespace ostrune {

class ActivateBox;
class AnimationController;
class Grid;
class GridItem;
class SuperGridSlot;
class SuperGridCardLayer;
class SuperGridFlyingLayer;

// Where cards of the given sizes, in display order, land in a grid of the given size: each as
// high up as it fits, leftmost among equals. Works on measured pixels only, so the preview
// needs no layout pass; it equals Grid's placement because every card is whole columns wide.
QList<QPointF> superGridPlaces(const QList<QSizeF>& sizes, QSizeF gridSize, double mainAxisSpacing,
                               double crossAxisSpacing);

// The display order after the dragged item d, now standing at position current, moves to
// position target; the cards between shift one place towards where it came from.
QList<int> superGridReorder(const QList<int>& order, int target, int current, int dragged);

// The grid is its own state: the page that owns it reaches handleAdd, isTransformCompleter and
// currentItems through the grid itself.
class SuperGrid;
using SuperGridState = SuperGrid;

class SuperGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr Duration kHoverDelay{300};
    static constexpr Duration kTransformDuration{300};
    static constexpr Duration kShakeDuration{120};
    static constexpr Duration kDeleteDuration{300};
    static constexpr Duration kAutoScrollInterval{25};
    static constexpr double kShakeAngle = 0.012;
    static constexpr double kDraggedOpacity = 0.6;
    static constexpr double kCopyElevation = 6;
    static constexpr int kDeleteButtonSize = 24;
    // The delete button's box stands this far above and beyond its card's top-right corner;
    // the grid keeps that much room above and to the right, since a child is clipped to it.
    static constexpr int kDeleteOverhang = 8;

    // Takes the items: they are the grid's children while it lives, and a page that keeps the
    // cards takes them back (setParent) before the grid goes. onItemsChanged runs after every
    // replacement of the list, the first one (the given list) included.
    SuperGrid(QList<GridItem*> items, double mainAxisSpacing, double crossAxisSpacing,
              int crossAxisCount, std::function<void()> onItemsChanged, QWidget* parent = nullptr);
    ~SuperGrid() override;

    // Appends an item, without animation.
    void handleAdd(GridItem* item);
    // Completes once a running drop has landed (at once after one), so the list read next is
    // final; without any drop, on a later turn of the event loop.
    QCoro::Task<bool> isTransformCompleter() const;
    // The items in their newest order: a drop stores its order here at once.
    const QList<GridItem*>& currentItems() const { return _currentItems; }
    int length() const { return static_cast<int>(_items.size()); }
    int crossCount() const { return _crossAxisCount; }

    // What the grid shows now, for the page and for tests.
    int dragIndex() const { return _dragIndex; }
    int targetIndex() const { return _targetIndex; }
    bool isDropping() const { return _dropping; }
    const QList<int>& order() const { return _order; }
    QPointF targetOffset() const { return _targetOffset; }
    // Where the preview moves the card of item index, from where the layout put it.
    QPointF previewOffset(int index) const;
    // The flying copy's top-left in the grid while a drop runs.
    std::optional<QPointF> dropOffset() const;
    // The slot of item index, or null.
    QWidget* slotAt(int index) const;
    // The card's rotation in radians; 0 while it does not wobble.
    double wobbleAngle(int index) const;
    // The delete button of item index while it is shown, else null.
    QWidget* deleteButtonAt(int index) const;
    // The raised copy under the pointer while a drag runs, else null.
    QWidget* dragCopy() const { return _dragCopy; }
    // The top-left of the card layer in this widget.
    QPoint gridOrigin() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class SuperGridSlot;
    friend class SuperGridCardLayer;
    friend class SuperGridFlyingLayer;

    struct Preview {
        QPointF begin;
        QPointF end;
    };

    void setItems(QList<GridItem*> items);
    void rebuildCardLayer();
    void refreshSlots();
    void applyTranslations();
    void restoreLayoutPositions();
    void applyShake();
    void _initState();
    void _preTransformState();
    QPointF previewValue(const Preview& preview) const;

    // Input from a slot.
    void _handleDragStarted(int index, QPoint globalPointer, QPoint pointerInSlot);
    void _handleDragUpdate(QPoint globalPointer);
    void _handleDragEnd(QPoint globalPointer);
    void _handleWill(int hovered);
    QCoro::Task<Unit> _transform();
    void finishTransform();
    void _handleDelete(GridItem* item);
    QCoro::Task<> runDelete(GridItem* item);
    void finishDrop(QList<GridItem*> items);

    void autoScrollCheck();
    QAbstractScrollArea* enclosingScrollArea() const;

    double _mainAxisSpacing;
    double _crossAxisSpacing;
    int _crossAxisCount;
    std::function<void()> _onItemsChanged;

    QList<GridItem*> _items;
    QList<GridItem*> _currentItems;
    QList<int> _order;
    QList<SuperGridSlot*> _slots;
    QList<QSizeF> _sizes;
    QList<QPointF> _positions;
    QPointF _gridOriginInWindow;
    QSizeF _gridSize;
    int _targetIndex = -1;
    QPointF _targetOffset;
    int _dragIndex = -1;
    QSizeF _dragSize;
    bool _dropping = false;
    std::map<int, Preview> _previewTweens;
    std::map<int, Preview> _previewAnimations;
    std::optional<Preview> _dropAnimation;
    std::optional<Completer<bool>> _dropCompleter;
    std::optional<Completer<Unit>> _transformDone;
    QRectF _dragRect;

    // The drag in progress: the hovered slot, the last pointer, the pictures of the card.
    int _hovered = -1;
    QPoint _lastPointer;
    QPoint _pointerInCard;
    QPixmap _dragPicture;
    QPointer<QWidget> _dragCopy;
    std::optional<Scheduler::TimerId> _autoScrollTimer;

    ActivateBox* _activate = nullptr;
    SuperGridCardLayer* _cardLayer = nullptr;
    Grid* _grid = nullptr;
    SuperGridFlyingLayer* _flyingLayer = nullptr;
    AnimationController* _transformController = nullptr;
    AnimationController* _fakeDragWidgetController = nullptr;
    AnimationController* _shakeController = nullptr;
};

}  // namespace ostrune
