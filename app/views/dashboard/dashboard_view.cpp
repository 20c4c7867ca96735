/*
 * Shows the dashboard cards in a plain grid, or in a SuperGrid while they are edited. Changes of
 * state enter through applyState(), which either adjusts the current grid or goes through build()
 * to make the body, the bar's actions and the scaffold's content again. The edit toggle saves the
 * grid's order to the settings before it leaves editing. _widgetOf ties each grid item to its
 * catalogue value, which is how an edited order is turned back into a list. The cards still on
 * offer are worked out after a frame and shared with the add sheet.
 */
#include "views/dashboard/dashboard_view.h"

#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

#include "actions/global_state.h"
#include "common/async.h"
#include "enum/enum_ext.h"
#include "providers/navigation_state.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "theme/num_ext_scale.h"
#include "views/dashboard/add_widgets_sheet.h"
#include "views/dashboard/core_status_button.h"
#include "views/dashboard/dashboard_cards.h"
#include "views/dashboard/start_button.h"
#include "widgets/common/activate_box.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/grid_item.h"
#include "widgets/grid/super_grid.h"
#include "widgets/material/icon_button.h"
#include "widgets/motion/fade_boxes.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/common_pop_scope.h"
#include "widgets/navigation/system_back_block.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/sheet/show_sheet.h"

namespace ostrune {

DashboardView::DashboardView(QWidget* parent) : QWidget(parent), _addable(new AddableItems) {
    _addable->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Read before build(), which needs both the list of cards and the column count.
    _state = globalState().container().read(dashboardStateProvider);
    _columns = columnsFor(_state.contentWidth);

    auto* toggle = new FadeRotationScaleBox;
    toggle->setObjectName(QStringLiteral("editToggle"));
    // The toggle and the start button are made once and handed to the scaffold again on every
    // build.
    _editToggle = toggle;
    _startButton = new StartButton;
    build();

    rx::listen(this, globalState().container(), dashboardStateProvider,
               [this](const std::optional<DashboardState>&, const DashboardState& next) {
                   applyState(next);
               });
}

DashboardView::~DashboardView() {
    // Owned by the scaffold's bar while shown; the page keeps them between builds.
    for (const QPointer<QWidget>& action : _actions)
        delete action.data();
}

int DashboardView::columnsFor(double contentWidth) {
    // Four columns for each begun 280 of width, with 8 as the least: 600 gives 3 steps and 12
    // columns, 300 gives 8, and so does 0.
    const double cells = std::ceil(std::max(0.0, contentWidth) / 280);
    return std::max(4 * static_cast<int>(cells), 8);
}

const QList<DashboardWidget>& DashboardView::addable() const {
    return _addable->value();
}

QList<DashboardWidget> DashboardView::storedShown() const {
    QList<DashboardWidget> shown;
    for (DashboardWidget widget : _state.dashboardWidgets) {
        if (isDashboardWidgetSupported(widget))
            shown << widget;
    }
    return shown;
}

QList<DashboardWidget> DashboardView::shownWidgets() const {
    // While editing, the order lives in the SuperGrid alone, so it is read from there and mapped
    // back to catalogue values.
    if (_superGrid) {
        QList<DashboardWidget> widgets;
        for (const GridItem* item : _superGrid->currentItems())
            widgets << _widgetOf.value(item);
        return widgets;
    }
    return _gridWidgets;
}

QWidget* DashboardView::cardAt(int index) const {
    if (_superGrid) {
        // An index out of range yields null here, and so no card.
        const GridItem* item = _superGrid->currentItems().value(index);
        return item ? item->child() : nullptr;
    }
    const GridItem* item = _items.value(index);
    return item ? item->child() : nullptr;
}

QWidget* DashboardView::editToggle() const {
    return _editToggle ? _editToggle->currentChild() : nullptr;
}

CoreStatusButton* DashboardView::coreStatusButton() const {
    return _coreStatus;
}

QWidget* DashboardView::addButton() const {
    // A hidden button counts as absent, which is the case when nothing is left to add.
    return _addButton && _addButton->isVisible() ? _addButton.data() : nullptr;
}

GridItem* DashboardView::itemFor(DashboardWidget widget) {
    auto* item = new GridItem(buildDashboardCard(widget), gridItem(widget).crossAxisCellCount);
    // Every item must be entered here, as saving skips items it cannot find in the map.
    _widgetOf.insert(item, widget);
    return item;
}

void DashboardView::build(bool withBody) {
    // Without a body, the scroll area that buildBody() has just made is used as it is.
    if (withBody)
        buildBody();
    buildActions();
    CommonScaffold view;
    view.title = viewText(this, QStringLiteral("dashboard"));
    view.body = _scroll;
    for (const QPointer<QWidget>& action : _actions) {
        if (action)
            view.actions << action;
    }
    view.floatingActionButton = _startButton;
    if (!_scaffold) {
        _scaffold = new CommonScaffoldState(std::move(view), this);
        layout()->addWidget(_scaffold);
    } else {
        _scaffold->rebuild(std::move(view));
    }
    // The list on offer depends on the stored cards, which may have changed with this build.
    scheduleAddable();
}

void DashboardView::buildBody(std::optional<QList<GridItem*>> kept) {
    QScrollArea* old = _scroll;
    _items.clear();
    // Kept items are still looked up by their pointers, so their entries must survive; otherwise
    // the map would hold pointers to cards about to be deleted.
    if (!kept)
        _widgetOf.clear();
    _grid = nullptr;
    _superGrid = nullptr;
    _gridWidgets.clear();

    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("dashboardScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 88);
    column->setSpacing(0);
    const double spacing = NumExt::mAp(14);
    const QList<DashboardWidget> shown = storedShown();
    if (!_isEdit) {
        _gridBox = new QWidget;
        _gridBox->setObjectName(QStringLiteral("dashboardGrid"));
        _grid = new Grid(_gridBox, _columns, spacing, spacing);
        for (DashboardWidget widget : shown) {
            GridItem* item = itemFor(widget);
            _items << item;
            // Runs parallel to _items, so that shownWidgets() and cardAt() agree on the index.
            _gridWidgets << widget;
            _grid->addWidget(item);
        }
        column->addWidget(_gridBox, 0, Qt::AlignTop);
    } else {
        QList<GridItem*> items;
        // Kept cards retain their edited order and state, which may differ from the stored list.
        if (kept) {
            items = *kept;
        } else {
            for (DashboardWidget widget : shown)
                items << itemFor(widget);
        }
        // The callbacks below can be called after the page is gone, so they check this pointer
        // first.
        QPointer<DashboardView> self(this);
        auto* grid = new SuperGrid(items, spacing, spacing, _columns, [self] {
            if (self)
                detach(self->_handleSave(), QStringLiteral("dashboard save"));
        });
        grid->setObjectName(QStringLiteral("dashboardSuperGrid"));
        _superGrid = grid;
        // Going back while editing ends the editing, save included, and answers false to the
        // scope.
        auto* scope =
            new CommonPopScope(new SystemBackBlock(grid), [self](QWidget*) -> QCoro::Task<bool> {
                if (self) {
                    auto leaving = self->_handleUpdateIsEdit();
                    co_await std::move(leaving);
                }
                co_return false;
            });
        column->addWidget(scope, 0, Qt::AlignTop);
    }
    column->addStretch(1);
    _scroll->setWidget(content);
    if (old) {
        // The old body may contain the scope or grid whose callback led here, so it is hidden now
        // and deleted from the event loop.
        old->hide();
        old->deleteLater();
    }
}

void DashboardView::buildActions() {
    for (const QPointer<QWidget>& action : _actions) {
        // The toggle is spared because it is reused: only its inner button changes, and it is
        // added again as the last action.
        if (action && action != _editToggle) {
            action->hide();
            action->deleteLater();
        }
    }
    _actions.clear();
    if (!_isEdit) {
        _coreStatus = new CoreStatusButton;
        _actions << _coreStatus.data();
    } else {
        auto* add = new IconButton(IconButtonKind::standard, QStringLiteral("add_circle"));
        add->setObjectName(QStringLiteral("addWidgets"));
        connect(add, &QAbstractButton::clicked, this, [this] { _showAddWidgetsModal(); });
        add->setVisible(!_addable->value().isEmpty());
        // The button is the context of this connection, so it ends when the button is deleted and
        // the captured pointer is not used afterwards.
        connect(_addable, &AddableItems::changed, add,
                [this, add] { add->setVisible(!_addable->value().isEmpty()); });
        _addButton = add;
        _actions << add;
    }
    const QString icon = _isEdit ? QStringLiteral("save") : QStringLiteral("edit");
    auto* button = new IconButton(IconButtonKind::standard, icon);
    button->setObjectName(icon);
    connect(button, &QAbstractButton::clicked, this,
            [this] { detach(_handleUpdateIsEdit(), QStringLiteral("dashboard edit")); });
    _editToggle->setChild(button, icon);
    _editToggle->setFixedSize(button->sizeHint());
    _actions << _editToggle.data();
}

void DashboardView::applyState(const DashboardState& state) {
    // Compared before _state is overwritten, as the old list is lost after that.
    const bool listChanged = state.dashboardWidgets != _state.dashboardWidgets;
    _state = state;
    const int columns = columnsFor(state.contentWidth);
    const bool columnsChanged = columns != _columns;
    _columns = columns;
    if (!_isEdit) {
        // When viewing, a new list needs new cards, while a new width only changes the column
        // count in place. When editing, a new list leaves the grid alone, so the order being
        // edited is not reset.
        if (listChanged) {
            build();
            return;
        }
        if (columnsChanged && _grid)
            _grid->setCrossAxisCount(columns);
    } else if (columnsChanged && _superGrid) {
        // The edited grid keeps its cards: they move to a grid of the new width.
        QList<GridItem*> kept = _superGrid->currentItems();
        // Without a parent the cards escape the deletion of the old body, which would otherwise
        // take them along.
        for (GridItem* item : kept)
            item->setParent(nullptr);
        const QHash<const GridItem*, DashboardWidget> widgets = _widgetOf;
        buildBody(kept);
        _widgetOf = widgets;
        // The body is already in place; only the actions and the scaffold are still to be
        // refreshed.
        build(false);
        return;
    }
    scheduleAddable();
}

void DashboardView::scheduleAddable() {
    // The flag stays set until the callback has run, so several calls within one frame lead to a
    // single update.
    if (std::exchange(_addableScheduled, true))
        return;
    QPointer<DashboardView> self(this);
    auto run = [self] {
        if (!self)
            return;
        self->_addableScheduled = false;
        self->updateAddable();
    };
    // Without a frame clock the update runs at once.
    if (FrameClock* clock = FrameClock::of(this))
        clock->addPostFrameCallback(run);
    else
        run();
}

void DashboardView::updateAddable() {
    // Measured against the stored list, not the grid being edited: a card just added stays on
    // offer until the stored list contains it. The offer follows the order of the enum.
    const QList<DashboardWidget> shown = storedShown();
    QList<DashboardWidget> addable;
    for (DashboardWidget widget : enumValues<DashboardWidget>()) {
        if (isDashboardWidgetSupported(widget) && !shown.contains(widget))
            addable << widget;
    }
    _addable->set(addable);
}

QCoro::Task<> DashboardView::_handleUpdateIsEdit() {
    // A second press or a back during the save is ignored; otherwise each would flip the mode, and
    // two flips would end where they began.
    if (_leavingEdit)
        co_return;
    QPointer<DashboardView> self(this);
    if (_isEdit) {
        _leavingEdit = true;
        auto saving = _handleSave();
        co_await std::move(saving);
        // The page may be destroyed during the wait, after which no member may be touched.
        if (!self)
            co_return;
        _leavingEdit = false;
    }
    _isEdit = !_isEdit;
    // Read again after the save, so the next grid is built from the current list and width even if
    // the listener has not passed them on.
    _state = globalState().container().read(dashboardStateProvider);
    _columns = columnsFor(_state.contentWidth);
    build();
}

QCoro::Task<> DashboardView::_handleSave() {
    QPointer<DashboardView> self(this);
    QPointer<SuperGrid> grid = _superGrid;
    // Outside editing there is no SuperGrid to read, and a hidden page does not save.
    if (!grid || !isVisible())
        co_return;
    // An emptied grid is not written, so the stored list stays as it was.
    if (grid->currentItems().isEmpty())
        co_return;
    auto settling = grid->isTransformCompleter();
    co_await std::move(settling);
    // Both the page and the grid can vanish during the wait, for instance when a new width
    // replaces the grid.
    if (!self || !grid)
        co_return;
    QList<DashboardWidget> widgets;
    for (const GridItem* item : grid->currentItems()) {
        const auto found = _widgetOf.constFind(item);
        if (found != _widgetOf.constEnd())
            widgets << *found;
    }
    if (widgets.isEmpty())
        co_return;
    globalState()
        .container()
        .read(appSettingProvider.notifier())
        ->update([widgets](AppSettingProps p) {
            // Only the card list is replaced; the other settings go back as they came in.
            p.dashboardWidgets = widgets;
            return p;
        });
}

void DashboardView::addWidget(DashboardWidget widget) {
    // The add sheet can call this after editing has ended; the pick is then dropped.
    if (!_superGrid)
        return;
    _superGrid->handleAdd(itemFor(widget));
}

void DashboardView::_showAddWidgetsModal() {
    QPointer<DashboardView> self(this);
    // The sheet may outlive the page, which owns this list, so both are held by guarded pointers.
    QPointer<AddableItems> items(_addable);
    auto shown = showSheet<Unit>(
        [self, items](QWidget* context) -> QWidget* {
            auto* body = new _AddDashboardWidgetModal(items, [self](DashboardWidget widget) {
                if (self)
                    self->addWidget(widget);
            });
            return new AdaptiveSheetScaffold(body, viewText(context, QStringLiteral("add")), false,
                                             {});
        },
        this);
    // The task is passed as a parameter so that the coroutine owns it; a capture would die with
    // the temporary lambda at the end of this statement, while the sheet is still open.
    detach(
        [](QCoro::Task<std::optional<Unit>> shown) -> QCoro::Task<> {
            co_await std::move(shown);
        }(std::move(shown)),
        QStringLiteral("add widgets sheet"));
}

}  // namespace ostrune
