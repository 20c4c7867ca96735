/*
 * Shows cards in a Grid that can be dragged to a new order or deleted, with a moving preview
 * before the list changes. Each card sits in a slot, which turns mouse input into calls on the
 * grid. A drag start records the slots' sizes and positions; hovering rearranges an order of
 * indexes, and superGridPlaces turns that order into offsets from the recorded positions. The
 * release flies the card's picture into its place, and then setItems rebuilds the slots from the
 * new list. Deleting plays the same preview without the card. _initState clears the recorded state
 * between these runs.
 */
#include "widgets/grid/super_grid.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QStyleOption>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "common/debouncer.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "theme/motion/curves.h"
#include "theme/motion/spring_simulation.h"
#include "theme/motion/tween.h"
#include "widgets/card/common_card.h"
#include "widgets/common/activate_box.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/grid_item.h"
#include "widgets/material/material_colors.h"
#include "widgets/material/material_style.h"
#include "widgets/motion/animation_controller.h"
#include "widgets/motion/snapshot_transform_host.h"
#include "widgets/navigation/common_popup_menu.h"
#include "widgets/navigation/overlay_layer.h"

namespace ostrune {

namespace {

// Shared with Grid, so the preview breaks ties between levels the same way as the layout that
// follows the drop.
constexpr double kSuperGridTolerance = Grid::kTolerance;
// A press becomes a drag once the pointer has moved this far.
constexpr int kSuperGridDragSlop = 2;
// Room around the card inside the copy, since a widget cannot paint its shadow outside its own
// rectangle.
constexpr int kSuperGridCopyMargin = 12;

// The whole picture of a widget, also while a mask hides it.
QPixmap superGridPicture(QWidget* widget) {
    // The pixmap has device pixels but draws at the widget's size: a 100 by 50 card at ratio 2
    // gives 200 by 100 pixels. Without DrawWindowBackground, places the card does not paint stay
    // transparent.
    const qreal ratio = widget->devicePixelRatioF();
    QPixmap pixmap(widget->size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    widget->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren | QWidget::IgnoreMask);
    return pixmap;
}

// Stands in for a card's content where a second copy of it is drawn.
class SuperGridPicture final : public QWidget {
public:
    SuperGridPicture(QPixmap pixmap, QSize size) : _pixmap(std::move(pixmap)), _size(size) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return _size; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), _pixmap);
    }

private:
    QPixmap _pixmap;
    QSize _size;
};

// The raised copy under the pointer: a plain card on a shadow.
class SuperGridDragCopy final : public QWidget {
public:
    SuperGridDragCopy(const QPixmap& picture, QSize size, QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        _card =
            new CommonCard(CommonCardType::plain, new SuperGridPicture(picture, size), {}, this);
        _card->setGeometry(kSuperGridCopyMargin, kSuperGridCopyMargin, size.width(), size.height());
        // A card of 100 by 60 makes a copy of 124 by 84, and placeCard with 50, 50 moves it to 38,
        // 38 so that the card itself lands on the point.
        resize(size + QSize(2 * kSuperGridCopyMargin, 2 * kSuperGridCopyMargin));
    }
    // Places the card's top-left at p of the parent.
    void placeCard(QPoint p) { move(p - QPoint(kSuperGridCopyMargin, kSuperGridCopyMargin)); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(_card->geometry()), CommonCard::kDefaultRadius,
                             CommonCard::kDefaultRadius);
        paintElevationShadow(painter, shape, SuperGrid::kCopyElevation,
                             BuildContextExtension::colorScheme(this).color(&ColorRoles::shadow));
    }

private:
    CommonCard* _card;
};

// The round delete button. Two dozen of them sit over wobbling cards that repaint on every
// frame, so each look is drawn once into a picture and the frames only copy it.
class SuperGridDeleteButton final : public QAbstractButton {
public:
    explicit SuperGridDeleteButton(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(SuperGrid::kDeleteButtonSize, SuperGrid::kDeleteButtonSize);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QStyleOption option;
        option.initFrom(this);
        if (isDown())
            option.state |= QStyle::State_Sunken;
        const ButtonColors colours = iconButtonColors(IconButtonKind::filled, materialRoles(this),
                                                      MaterialStyle::stateOf(&option));
        const qreal ratio = devicePixelRatioF();
        if (_picture.isNull() || colours.container != _container || colours.content != _content ||
            _picture.devicePixelRatio() != ratio) {
            _container = colours.container;
            _content = colours.content;
            _picture = QPixmap(size() * ratio);
            _picture.setDevicePixelRatio(ratio);
            _picture.fill(Qt::transparent);
            QPainter p(&_picture);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF box(rect());
            p.setPen(Qt::NoPen);
            p.setBrush(_container);
            p.drawEllipse(box);
            // Icon 20 with 2 of padding on every side.
            MaterialIcon::paint(p, box.adjusted(2, 2, -2, -2), QStringLiteral("close"), 20,
                                _content);
        }
        QPainter(this).drawPixmap(0, 0, _picture);
    }
    bool hitButton(const QPoint& pos) const override {
        const QPointF d = QPointF(pos) - QRectF(rect()).center();
        return QPointF::dotProduct(d, d) <= width() * width() / 4.0;
    }

private:
    QPixmap _picture;
    QColor _container;
    QColor _content;
};

}  // namespace

// Works out where Grid will put cards of these sizes, using lengths in place of columns, so a
// preview can be shown without a layout pass. For a width of 100 and no spacing, a 50 by 40 card
// goes to 0, 0 and a 50 by 20 card beside it at 50, 0; a third of width 50 then finds 20 as the
// lowest level and lands at 50, 20.
QList<QPointF> superGridPlaces(const QList<QSizeF>& sizes, QSizeF gridSize, double mainAxisSpacing,
                               double crossAxisSpacing) {
    const double width = gridSize.width();
    const double height = gridSize.height();
    const double tol = kSuperGridTolerance;
    // Steps (x, y): the stretch that ends at x, from the previous step's x, is filled down to y.
    std::vector<QPointF> steps{{width, 0}};
    QList<QPointF> places;
    places.reserve(sizes.size());
    for (const QSizeF& size : sizes) {
        const double w = size.width();
        QPointF best(0, std::numeric_limits<double>::infinity());
        for (const QPointF& level : steps) {
            if (level.y() > best.y() || std::abs(level.y() - best.y()) < tol)
                continue;
            // Walks the stretches from the left for a run of width w at this level. A stretch that
            // is filled deeper ends the run, and the next may start behind it.
            double runStart = 0;
            double run = 0;
            for (const QPointF& step : steps) {
                if (run >= w)
                    break;
                if (runStart + w - width >= tol)
                    break;
                if (step.y() - level.y() >= tol) {
                    runStart = step.x();
                    run = 0;
                } else {
                    run = step.x() - runStart;
                }
                if (run > w || std::abs(run - w) < tol) {
                    best = QPointF(runStart, level.y());
                    break;
                }
            }
        }
        places.append(best);
        const double right = std::min(best.x() + w + crossAxisSpacing, width);
        const double bottom = std::min(best.y() + size.height() + mainAxisSpacing, height);
        const auto firstAtOrAfter = [&](double x) {
            return static_cast<size_t>(std::find_if(steps.begin(), steps.end(),
                                                    [x](const QPointF& s) { return s.x() >= x; }) -
                                       steps.begin());
        };
        const size_t j = firstAtOrAfter(best.x());
        size_t k = firstAtOrAfter(right);
        // Happens for a card at 0 that covers a whole step: with steps (50, 40) and (100, 20), a
        // 100 by 30 card lands at 0, 40, the first step shrinks to end at 0 and the second becomes
        // (100, 70).
        if (j != k && j < steps.size() && steps[j].x() != best.x())
            steps[j].setX(best.x());
        // The covered stretch gets one step. When the old step ends beyond the card's right edge,
        // a new one is put before it, and the old step keeps the remainder.
        if (k < steps.size() && steps[k].x() == right)
            steps[k] = QPointF(right, bottom);
        else
            steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(k), QPointF(right, bottom));
        // Steps that ended under the card are dropped, as the new step covers them; the steps must
        // stay sorted by x for the searches above.
        const size_t from = std::min(j + 1, k);
        steps.erase(steps.begin() + static_cast<std::ptrdiff_t>(from),
                    steps.begin() + static_cast<std::ptrdiff_t>(k));
    }
    return places;
}

// Moves the dragged index from position current to target and shifts those between by one. From 0,
// 1, 2, 3 with current 0 and target 2, the result is 1, 2, 0, 3. The reads come from order, not
// next, so a shifted value is not copied on.
QList<int> superGridReorder(const QList<int>& order, int target, int current, int dragged) {
    QList<int> next = order;
    for (int position = 0; position < order.size(); ++position) {
        if (position == target)
            next[position] = dragged;
        else if (target < current && target < position && position <= current)
            next[position] = order[position - 1];
        else if (current < target && current <= position && position < target)
            next[position] = order[position + 1];
    }
    return next;
}

// The layer the cards lie in, laid out by a Grid. The preview moves the slots by hand; a layout
// pass that comes in between puts them back, so they are moved again after it.
class SuperGridCardLayer final : public QWidget {
public:
    explicit SuperGridCardLayer(SuperGrid* owner) : _owner(owner) {}

protected:
    bool event(QEvent* event) override {
        // The base class handles the event first, since the translations must come last to win.
        // With no recorded positions applyTranslations leaves the layout as it is.
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)
            _owner->applyTranslations();
        return handled;
    }

private:
    SuperGrid* _owner;
};

// Draws the dragged card's content flying into its slot while a drop runs.
class SuperGridFlyingLayer final : public QWidget {
public:
    explicit SuperGridFlyingLayer(SuperGrid* owner, QWidget* parent)
        : QWidget(parent), _owner(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const std::optional<QPointF> offset = _owner->dropOffset();
        if (!offset || _owner->_dragPicture.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(*offset, _owner->_dragSize), _owner->_dragPicture,
                           QRectF(QPointF(), _owner->_dragPicture.deviceIndependentSize()));
    }

private:
    SuperGrid* _owner;
};

// One card's place in the grid: a drag source and drop target that keeps the pointer away from
// the card's content, draws the card turned by the wobble, and owns its delete button.
class SuperGridSlot final : public QWidget {
public:
    enum class Mode { wobbling, dragged, flying, still };

    SuperGridSlot(SuperGrid* owner, int index, GridItem* item, QWidget* parent)
        : QWidget(parent), _owner(owner), _index(index), _item(item) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        _host = new SnapshotTransformHost;
        // The content takes no pointer input while it is edited: the slot takes it all.
        _host->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(_host);
        _host->setChild(item);
        item->show();
        // Runs when the card is deleted; the item is handed to the grid at the end, not at the
        // click, so the shrinking is seen.
        _deleteController = new AnimationController(this, SuperGrid::kDeleteDuration);
        QObject::connect(_deleteController, &AnimationController::valueChanged, this,
                         [this] { applyTransform(); });
        QObject::connect(_deleteController, &AnimationController::statusChanged, this,
                         [this](AnimationStatus status) {
                             if (status == AnimationStatus::completed)
                                 _owner->_handleDelete(_item);
                         });
        // A child of the grid, not of the card layer: its part outside the card must still
        // be drawn and take clicks where the layer ends.
        _button = new SuperGridDeleteButton(owner);
        _button->hide();
        QObject::connect(_button, &QAbstractButton::clicked, this, [this] { handleDel(); });
    }

    // The button's parent is the grid, so it would outlive the slot. The guarded pointer is null
    // if the grid deleted the button first.
    ~SuperGridSlot() override { delete _button.data(); }

    int index() const { return _index; }
    GridItem* item() const { return _item; }
    Mode mode() const { return _mode; }
    double angle() const { return _mode == Mode::wobbling ? _angle * _factor : 0.0; }
    QWidget* button() const { return _button && _button->isVisible() ? _button.data() : nullptr; }

    // Gives the item up before the slot goes.
    void release(QWidget* holder) {
        // Moving the item to the holder keeps it from being deleted with the slot, so the grid can
        // put it in a new slot or delete it itself.
        _item->clearMask();
        _item->hide();
        _item->setParent(holder);
    }

    void setMode(Mode mode, double factor) {
        _mode = mode;
        _factor = factor;
        const bool away = mode == Mode::dragged || mode == Mode::flying;
        // The content is masked to one pixel outside itself instead of hidden, which keeps its
        // place in the slot's layout. An empty region would not do, as that clears a mask.
        if (away)
            _host->setMask(QRegion(-2, -2, 1, 1));
        else
            _host->clearMask();
        if (mode == Mode::dragged) {
            // Made at the first drag: a faint picture of the card that stays in the slot while the
            // real content is masked. The grid must have set its picture and drag size before this
            // runs.
            if (!_ghost) {
                _ghost = new SnapshotTransformHost(this);
                _ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
                _ghost->setChild(new CommonCard(
                    CommonCardType::plain,
                    new SuperGridPicture(_owner->_dragPicture, _owner->_dragSize.toSize())));
                SnapshotTransform t;
                t.opacity = SuperGrid::kDraggedOpacity;
                _ghost->setSnapshotTransform(t);
            }
            _ghost->setGeometry(QRect(QPoint(), _owner->_dragSize.toSize()));
            _ghost->show();
            _ghost->raise();
        } else if (_ghost) {
            _ghost->hide();
        }
        placeButton();
        applyTransform();
    }

    void setAngle(double angle) {
        _angle = angle;
        if (_mode == Mode::wobbling)
            applyTransform();
    }

    void placeButton() {
        if (!_button)
            return;
        const bool shown = _mode == Mode::wobbling && _buttonFlag;
        if (shown) {
            // The slot's geometry is in the card layer and the button's in the grid, so it is
            // mapped over. right() is the last pixel inside, hence the 1: for a card 100 wide at
            // 0, an overhang of 8 and a size of 24 would put the button at 84.
            const QRect card = geometry().translated(parentWidget()->mapTo(_owner, QPoint()));
            _button->move(
                card.right() + 1 + SuperGrid::kDeleteOverhang - SuperGrid::kDeleteButtonSize,
                card.top() - SuperGrid::kDeleteOverhang);
            _button->raise();
        }
        _button->setVisible(shown);
    }

protected:
    void moveEvent(QMoveEvent*) override { placeButton(); }
    void resizeEvent(QResizeEvent*) override {
        placeButton();
        if (_ghost && _ghost->isVisible())
            _ghost->setGeometry(QRect(QPoint(), _owner->_dragSize.toSize()));
    }

    void mousePressEvent(QMouseEvent* event) override {
        // One drag at a time: a press is ignored while a card is dragged or still flying to its
        // place.
        if (event->button() != Qt::LeftButton || _owner->_dropping || _owner->_dragIndex != -1)
            return;
        _pressed = true;
        _pressGlobal = event->globalPosition().toPoint();
        _pressLocal = event->position().toPoint();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint global = event->globalPosition().toPoint();
        // The distance is the sum of both axes, so one pixel right and one down starts a drag. The
        // press position is handed over, not the current one, so the copy keeps the point where
        // the card was grabbed.
        if (_pressed && !_dragging &&
            (global - _pressGlobal).manhattanLength() >= kSuperGridDragSlop &&
            _owner->_dragIndex == -1 && !_owner->_dropping) {
            _dragging = true;
            _owner->_handleDragStarted(_index, _pressGlobal, _pressLocal);
        }
        if (_dragging)
            _owner->_handleDragUpdate(global);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool dragging = _dragging;
        _pressed = false;
        _dragging = false;
        if (dragging && event->button() == Qt::LeftButton)
            _owner->_handleDragEnd(event->globalPosition().toPoint());
    }

private:
    void handleDel() {
        // Hides the button for the rest of the slot's life, so the deletion cannot be started
        // twice.
        _buttonFlag = false;
        placeButton();
        _deleteController->forward(0.0);
    }

    void applyTransform() {
        SnapshotTransform t;
        if (_mode == Mode::wobbling) {
            // Radians to full turns. While the deletion runs, the card shrinks to 0.4 of its size
            // and fades out; before it, v is 0 and neither has an effect. Other modes get the
            // plain transform.
            t.turns = _angle * _factor / (2 * std::numbers::pi);
            const double v = Curves::easeIn()->transform(_deleteController->value());
            t.scale = lerpValue(1.0, 0.4, v);
            t.opacity = lerpValue(1.0, 0.0, v);
        }
        _host->setSnapshotTransform(t);
    }

    SuperGrid* _owner;
    int _index;
    GridItem* _item;
    SnapshotTransformHost* _host;
    SnapshotTransformHost* _ghost = nullptr;
    QPointer<QAbstractButton> _button;
    AnimationController* _deleteController;
    Mode _mode = Mode::still;
    double _factor = 1.0;
    double _angle = 0.0;
    bool _buttonFlag = true;
    bool _pressed = false;
    bool _dragging = false;
    QPoint _pressGlobal;
    QPoint _pressLocal;
};

SuperGrid::SuperGrid(QList<GridItem*> items, double mainAxisSpacing, double crossAxisSpacing,
                     int crossAxisCount, std::function<void()> onItemsChanged, QWidget* parent)
    : QWidget(parent),
      _mainAxisSpacing(mainAxisSpacing),
      _crossAxisSpacing(crossAxisSpacing),
      _crossAxisCount(std::max(1, crossAxisCount)),
      _onItemsChanged(std::move(onItemsChanged)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kDeleteOverhang, kDeleteOverhang, 0);
    layout->setSpacing(0);
    _cardLayer = new SuperGridCardLayer(this);
    _grid = new Grid(_cardLayer, _crossAxisCount, _mainAxisSpacing, _crossAxisSpacing);
    _activate = new ActivateBox(_cardLayer, true);
    layout->addWidget(_activate);
    _flyingLayer = new SuperGridFlyingLayer(this, this);

    _transformController = new AnimationController(this, kTransformDuration);
    connect(_transformController, &AnimationController::valueChanged, this,
            [this] { applyTranslations(); });
    connect(_transformController, &AnimationController::statusChanged, this,
            [this](AnimationStatus status) {
                if (status == AnimationStatus::completed)
                    finishTransform();
            });
    // Unbounded, because the drop spring may run past its end value before it settles.
    _fakeDragWidgetController = AnimationController::unbounded(this);
    connect(_fakeDragWidgetController, &AnimationController::valueChanged, _flyingLayer,
            qOverload<>(&QWidget::update));
    _shakeController = new AnimationController(this, kShakeDuration);
    connect(_shakeController, &AnimationController::valueChanged, this, [this] { applyShake(); });

    _currentItems = items;
    // setItems builds the slots and also calls onItemsChanged, so the callback runs once during
    // construction. _initState relies on the items being set and comes after it.
    setItems(std::move(items));
    _initState();
}

SuperGrid::~SuperGrid() {
    // The hover call and the scroll timer are held outside the grid and the copy is a child of the
    // overlay, so none of them goes with the grid by itself.
    debouncer().cancel(FunctionTag::handleWill);
    if (_autoScrollTimer)
        scheduler().cancel(*_autoScrollTimer);
    delete _dragCopy.data();
    // Awaiters resume and find the grid gone.
    if (_transformDone && !_transformDone->isCompleted())
        _transformDone->complete(Unit{});
    if (_dropCompleter && !_dropCompleter->isCompleted())
        _dropCompleter->complete(false);
}

// Takes the list as the new state: items missing from it are deleted by the rebuild, and the
// callback runs after the slots match the list.
void SuperGrid::setItems(QList<GridItem*> items) {
    _items = std::move(items);
    _currentItems = _items;
    rebuildCardLayer();
    if (_onItemsChanged)
        _onItemsChanged();
}

void SuperGrid::handleAdd(GridItem* item) {
    QList<GridItem*> next = _items;
    next.append(item);
    setItems(std::move(next));
}

// Waits for a drop and gives true when it is finished, or false when the grid went first. Without
// a drop it gives true after a sleep of zero length. The grid may be gone after the await, so no
// member is used there.
QCoro::Task<bool> SuperGrid::isTransformCompleter() const {
    if (_dropCompleter) {
        auto future = _dropCompleter->future();
        co_return co_await std::move(future);
    }
    co_await sleepFor(Duration(0));
    co_return true;
}

void SuperGrid::rebuildCardLayer() {
    while (QLayoutItem* item = _grid->takeAt(0))
        delete item;
    const std::set<GridItem*> kept(_items.begin(), _items.end());
    for (SuperGridSlot* slot : _slots) {
        // Items that stay are moved out to the card layer and get a new slot; the others are
        // deleted later. The old slots are hidden at once, as deleteLater leaves them in the layer
        // for now.
        GridItem* item = slot->item();
        slot->release(_cardLayer);
        if (!kept.contains(item))
            item->deleteLater();
        slot->hide();
        slot->deleteLater();
    }
    _slots.clear();
    const int n = length();
    _order.clear();
    for (int i = 0; i < n; ++i) {
        _order.append(i);
        GridItem* item = _items[i];
        auto* slot = new SuperGridSlot(this, i, item, _cardLayer);
        _slots.append(slot);
        // A slot is no GridItem, so Grid uses the spans given here, copied from the item at this
        // moment.
        _grid->addWidget(slot,
                         GridParentData{item->crossAxisCellCount(), item->mainAxisCellCount()});
        slot->show();
    }
    refreshSlots();
}

void SuperGrid::refreshSlots() {
    // Each build draws every wobbling card's own amplitude and starts the wobble again.
    for (SuperGridSlot* slot : _slots) {
        // A drop is checked first because the drag index is still set while it runs.
        SuperGridSlot::Mode mode = SuperGridSlot::Mode::wobbling;
        if (_dropping)
            mode = slot->index() == _dragIndex ? SuperGridSlot::Mode::flying
                                               : SuperGridSlot::Mode::still;
        else if (slot->index() == _dragIndex)
            mode = SuperGridSlot::Mode::dragged;
        slot->setMode(mode, 0.7 + 0.3 * QRandomGenerator::global()->generateDouble());
    }
    _shakeController->stop();
    _shakeController->setValue(0);
    _shakeController->repeat(true);
    applyShake();
}

void SuperGrid::applyShake() {
    const double v = Curves::easeInOut()->transform(_shakeController->value());
    const double angle = lerpValue(-kShakeAngle, kShakeAngle, v);
    for (SuperGridSlot* slot : _slots)
        slot->setAngle(angle);
}

QPointF SuperGrid::previewValue(const Preview& preview) const {
    const double t = Curves::fastOutSlowIn()->transform(_transformController->value());
    return lerpValue(preview.begin, preview.end, t);
}

QPointF SuperGrid::previewOffset(int index) const {
    const auto it = _previewAnimations.find(index);
    return it == _previewAnimations.end() ? QPointF() : previewValue(it->second);
}

std::optional<QPointF> SuperGrid::dropOffset() const {
    if (!_dropping || !_dropAnimation || _dragIndex == -1)
        return std::nullopt;
    return lerpValue(_dropAnimation->begin, _dropAnimation->end,
                     _fakeDragWidgetController->value());
}

QWidget* SuperGrid::slotAt(int index) const {
    return index >= 0 && index < _slots.size() ? _slots[index] : nullptr;
}

double SuperGrid::wobbleAngle(int index) const {
    return index >= 0 && index < _slots.size() ? _slots[index]->angle() : 0.0;
}

QWidget* SuperGrid::deleteButtonAt(int index) const {
    return index >= 0 && index < _slots.size() ? _slots[index]->button() : nullptr;
}

QPoint SuperGrid::gridOrigin() const {
    return _activate->geometry().topLeft();
}

void SuperGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _flyingLayer->setGeometry(_activate->geometry());
    _flyingLayer->raise();
    for (SuperGridSlot* slot : _slots)
        slot->placeButton();
}

void SuperGrid::applyTranslations() {
    // Slots are moved from their recorded positions, not from where they are, so repeated calls do
    // not add up. Without recorded positions the layout's own placement stands.
    if (_positions.isEmpty())
        return;
    for (SuperGridSlot* slot : _slots) {
        const int i = slot->index();
        if (i < _positions.size())
            slot->move((_positions[i] + previewOffset(i)).toPoint());
    }
}

void SuperGrid::restoreLayoutPositions() {
    // Grid places the slots on each setGeometry call, also for an unchanged rectangle, which is
    // what undoes the moves made by hand. A layer without width is left alone.
    if (_cardLayer->width() > 0)
        _grid->setGeometry(_cardLayer->rect());
}

// Resets the records of a drag or deletion. _order is not among them: rebuildCardLayer sets it
// back to 0, 1, 2 and so on.
void SuperGrid::_initState() {
    _transformController->setValue(0);
    _sizes = QList<QSizeF>(length());
    _positions.clear();
    _previewTweens.clear();
    _previewAnimations.clear();
    _gridSize = {};
    _gridOriginInWindow = {};
    _targetOffset = {};
    _dragRect = {};
    _dragIndex = -1;
    _targetIndex = -1;
    _dragSize = {};
    // Comes last, as resetting the controller above can move the slots once more. The positions
    // are empty by now, so nothing shifts the slots after this.
    restoreLayoutPositions();
}

void SuperGrid::_preTransformState() {
    _sizes.clear();
    _positions.clear();
    for (SuperGridSlot* slot : _slots) {
        _sizes.append(QSizeF(slot->size()));
        _positions.append(QPointF(slot->pos()));
    }
    _gridOriginInWindow = QPointF(_cardLayer->mapTo(window(), QPoint()));
    _gridSize = QSizeF(_cardLayer->size());
}

void SuperGrid::_handleDragStarted(int index, QPoint globalPointer, QPoint pointerInSlot) {
    // Order matters: the positions are recorded after the slots are back in place, and the picture
    // and size are set before refreshSlots, whose dragged slot uses them for its ghost.
    _initState();
    _preTransformState();
    _dragIndex = index;
    _dragSize = _sizes.value(index);
    _targetIndex = index;
    _targetOffset = _positions.value(index);
    _dragRect = QRectF(_positions.value(index) + _gridOriginInWindow, _dragSize);
    // The drag begins over its own slot; starting here, hovering counts once the pointer gets to
    // another one.
    _hovered = index;
    _lastPointer = globalPointer;
    _pointerInCard = pointerInSlot;
    _dragPicture = superGridPicture(_slots[index]->item());
    delete _dragCopy.data();
    auto* copy =
        new SuperGridDragCopy(_dragPicture, _dragSize.toSize(), OverlayLayer::of(window()));
    copy->placeCard(copy->parentWidget()->mapFromGlobal(globalPointer) - _pointerInCard);
    copy->show();
    copy->raise();
    _dragCopy = copy;
    refreshSlots();
}

void SuperGrid::_handleDragUpdate(QPoint globalPointer) {
    if (_dragIndex == -1)
        return;
    if (auto* copy = static_cast<SuperGridDragCopy*>(_dragCopy.data()))
        copy->placeCard(copy->parentWidget()->mapFromGlobal(globalPointer) - _pointerInCard);
    // The auto-scroll follows the pointer up and down only.
    _dragRect.translate(0, globalPointer.y() - _lastPointer.y());
    _lastPointer = globalPointer;
    autoScrollCheck();

    // The drop targets are the slots where they are drawn now.
    const QPoint p = _cardLayer->mapFromGlobal(globalPointer);
    int hovered = -1;
    for (SuperGridSlot* slot : _slots) {
        if (slot->geometry().contains(p)) {
            hovered = slot->index();
            break;
        }
    }
    // The wait starts again when the hovered slot changes, not on every move. Leaving all slots
    // does not cancel a call that is already waiting.
    if (hovered == _hovered)
        return;
    _hovered = hovered;
    if (hovered == -1)
        return;
    QPointer<SuperGrid> self(this);
    debouncer().call(
        FunctionTag::handleWill,
        [self, hovered] {
            if (self)
                self->_handleWill(hovered);
        },
        kHoverDelay);
}

void SuperGrid::_handleWill(int hovered) {
    const int d = _dragIndex;
    if (d < 0 || d > _positions.size() - 1)
        return;
    // hovered names a card, t its position in the current order. Dragging card 0 over card 2 gives
    // t 2 and the order 1, 2, 0, 3; going back over card 1, now at position 0, restores 0, 1, 2,
    // 3. Over the dragged card's own moved slot t equals c and nothing happens.
    const int t = static_cast<int>(_order.indexOf(hovered));
    const int c = _targetIndex;
    if (t < 0 || t == c)
        return;
    _order = superGridReorder(_order, t, c, d);
    _targetIndex = t;
    detach([](QCoro::Task<Unit> step) -> QCoro::Task<> { co_await std::move(step); }(_transform()),
           QStringLiteral("SuperGrid.handleWill"));
}

QCoro::Task<Unit> SuperGrid::_transform() {
    QList<QSizeF> sizes;
    for (int index : _order)
        sizes.append(_sizes.value(index));
    const QList<QPointF> places =
        superGridPlaces(sizes, _gridSize, _mainAxisSpacing, _crossAxisSpacing);
    std::map<int, Preview> tweens;
    std::map<int, Preview> animations;
    for (int position = 0; position < _order.size(); ++position) {
        const int e = _order[position];
        // Offsets count from the recorded position: a card at x 100 whose place is 0 ends at -100.
        // The new animation begins at the offset drawn now, so a card caught on its way at -40
        // goes on from there without a jump. This must be read before the controller starts again
        // from 0.
        const QPointF end = places[position] - _positions.value(e);
        const auto tween = _previewTweens.find(e);
        tweens[e] = {tween == _previewTweens.end() ? QPointF() : tween->second.end, end};
        animations[e] = {previewOffset(e), end};
    }
    _previewTweens = std::move(tweens);
    _previewAnimations = std::move(animations);
    if (_targetIndex != -1 && _targetIndex < places.size())
        _targetOffset = places[_targetIndex];
    // A step that a newer one replaces counts as done.
    if (_transformDone && !_transformDone->isCompleted())
        _transformDone->complete(Unit{});
    Completer<Unit> done;
    _transformDone = done;
    _transformController->forward(0.0);
    return done.future();
}

void SuperGrid::finishTransform() {
    if (_transformDone && !_transformDone->isCompleted())
        _transformDone->complete(Unit{});
}

void SuperGrid::_handleDragEnd(QPoint globalPointer) {
    if (_dragIndex == -1)
        return;
    const QPoint copyTopLeft = window()->mapFromGlobal(globalPointer) - _pointerInCard;
    delete _dragCopy.data();
    if (_autoScrollTimer) {
        scheduler().cancel(*_autoScrollTimer);
        _autoScrollTimer.reset();
    }
    QList<GridItem*> next = _items;
    GridItem* moved = next.takeAt(_dragIndex);
    // The target is a position in the finished list, so the card is taken out before it is put in:
    // A to position 2 in A, B, C, D gives B, C, A, D, the same as _order.
    next.insert(std::clamp(_targetIndex, 0, static_cast<int>(next.size())), moved);
    _currentItems = next;
    // A hover call that is still waiting would start a preview in the middle of the drop.
    debouncer().cancel(FunctionTag::handleWill);

    // The grid may have scrolled since the drag began.
    const QPointF origin(_cardLayer->mapTo(window(), QPoint()));
    // Both ends are relative to the card layer: with the layer at 100, 150 in the window, a copy
    // released at 280, 390 begins at 180, 240.
    _dropAnimation = Preview{QPointF(copyTopLeft) - origin, _targetOffset};
    _dropping = true;
    _dropCompleter = Completer<bool>();
    _activate->setActive(false);
    refreshSlots();
    _flyingLayer->raise();
    _flyingLayer->update();
    connect(
        _fakeDragWidgetController, &AnimationController::statusChanged, this,
        [this, next](AnimationStatus status) {
            if (status == AnimationStatus::completed)
                finishDrop(next);
        },
        Qt::SingleShotConnection);
    _fakeDragWidgetController->setValue(0);
    _fakeDragWidgetController->animateWith(
        std::make_shared<SpringSimulation>(dropSpringSimulation()));
}

void SuperGrid::finishDrop(QList<GridItem*> items) {
    _dropping = false;
    _dropAnimation.reset();
    _previewTweens.clear();
    _previewAnimations.clear();
    _activate->setActive(true);
    _flyingLayer->update();
    // The new slots are built at rest: none of them is the dragged one any more.
    _dragIndex = -1;
    setItems(std::move(items));
    _initState();
    // Last, so a page that awaited the drop finds the grid at rest.
    if (_dropCompleter && !_dropCompleter->isCompleted())
        _dropCompleter->complete(true);
}

void SuperGrid::_handleDelete(GridItem* item) {
    detach(runDelete(item), QStringLiteral("SuperGrid.handleDelete"));
}

QCoro::Task<> SuperGrid::runDelete(GridItem* item) {
    QPointer<SuperGrid> self(this);
    const int i = static_cast<int>(_items.indexOf(item));
    if (i < 0)
        co_return;
    _preTransformState();
    // With its index out of the order, the remaining cards close up: of three cards, deleting the
    // middle one leaves 0, 2, and card 2 moves to the second place. The item itself stays in the
    // list until the cards have moved.
    _order.removeAll(i);
    auto step = _transform();
    co_await std::move(step);
    // The list may have changed while the cards moved: the item goes by identity.
    if (!self || !self->_items.contains(item))
        co_return;
    QList<GridItem*> next = self->_items;
    next.removeAll(item);
    self->setItems(std::move(next));
    self->_initState();
}

QAbstractScrollArea* SuperGrid::enclosingScrollArea() const {
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area;
    }
    return nullptr;
}

void SuperGrid::autoScrollCheck() {
    if (_autoScrollTimer || _dragIndex == -1 || _dropping)
        return;
    QAbstractScrollArea* area = enclosingScrollArea();
    if (!area)
        return;
    QWidget* viewport = area->viewport();
    const QRectF view(QPointF(viewport->mapTo(window(), QPoint())), QSizeF(viewport->size()));
    // How far the dragged card sticks out of the view, negative at the top: a view from 100 to 600
    // and a card at 80 give -20, a card ending at 630 gives 30. The step is as long as this, so
    // further out scrolls faster.
    double overhang = 0;
    if (_dragRect.top() < view.top())
        overhang = _dragRect.top() - view.top();
    else if (_dragRect.bottom() > view.bottom())
        overhang = _dragRect.bottom() - view.bottom();
    if (overhang == 0)
        return;
    QScrollBar* bar = area->verticalScrollBar();
    const int before = bar->value();
    // At the end of the range the chain stops here, otherwise it would keep setting timers without
    // moving.
    if ((overhang < 0 && before <= bar->minimum()) || (overhang > 0 && before >= bar->maximum()))
        return;
    QPointer<SuperGrid> self(this);
    QPointer<QScrollBar> target(bar);
    _autoScrollTimer = scheduler().schedule(kAutoScrollInterval, [self, target, overhang] {
        if (!self)
            return;
        // Must be cleared before the check below, which returns at once while a timer is set. The
        // card's rectangle stays fixed in the window as the content scrolls, so the steps go on
        // until the pointer comes back or the range ends.
        self->_autoScrollTimer.reset();
        if (!target || self->_dragIndex == -1)
            return;
        target->setValue(target->value() + static_cast<int>(std::lround(overhang)));
        self->autoScrollCheck();
    });
}

}  // namespace ostrune
