/*
 * Builds the start page as one scrolled column on a branded surface and switches its module grid
 * between a plain and an edited form. The stored module list comes in from the provider, is
 * normalized and becomes cards in buildGrid(); edits go back to the controller through
 * _handleSave(). A grid build or a stored change schedules a pass after the frame, which writes
 * back a cleaned list and works out the addable modules, and these decide whether the add button
 * shows. _editing, _stored and _columns steer buildGrid(), so they are set before it runs.
 * Callbacks that may outlast the page hold it by QPointer.
 */
#include "pages/beginner_home/beginner_home_view.h"

#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "common/async.h"
#include "custom/beginner/beginner_home_controller.h"
#include "custom/beginner/beginner_providers.h"
#include "custom/beginner/home_rules.h"
#include "custom/ui/home/connection_hero.h"
#include "custom/ui/look/brand_header.h"
#include "custom/ui/look/home_surface.h"
#include "custom/ui/look/look_paint.h"
#include "pages/beginner_home/add_module_sheet.h"
#include "pages/beginner_home/lane_section.h"
#include "pages/beginner_home/module_grid.h"
#include "pages/beginner_home/onboarding_card.h"
#include "providers/derived.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "theme/num_ext_scale.h"
#include "widgets/grid/grid.h"
#include "widgets/grid/grid_item.h"
#include "widgets/grid/super_grid.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/material_button.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/common_pop_scope.h"
#include "widgets/navigation/system_back_block.h"
#include "widgets/scaffold/common_scaffold.h"
#include "widgets/sheet/adaptive_sheet_scaffold.h"
#include "widgets/sheet/show_sheet.h"

namespace ostrune {

namespace {

constexpr int kHomeBottomInset = 88;
constexpr int kPowerIconSize = 18;

// Draws the icon in the primary colour of the theme at the widget's place, so a caller has to ask
// again when that theme changes; the constructor does so through followTheme.
QIcon homePowerIcon(const QWidget* widget) {
    const QColor color = AppTheme::of(widget).colorScheme.color(&ColorRoles::primary);
    const qreal ratio = widget->devicePixelRatioF();
    // The page is built at every visit: keep the few icons drawn, by colour and density.
    static QHash<std::pair<quint64, qreal>, QIcon> drawn;
    const std::pair<quint64, qreal> key(quint64(color.rgba64()), ratio);
    if (const auto found = drawn.constFind(key); found != drawn.cend())
        return found.value();
    // The pixmap is sized in device pixels while the painter keeps working in logical ones: at
    // ratio 2 it is 36 by 36 pixels, and the icon is still painted into an 18 by 18 box.
    QPixmap pixmap(QSize(kPowerIconSize, kPowerIconSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    MaterialIcon::paint(painter, QRectF(0, 0, kPowerIconSize, kPowerIconSize),
                        QStringLiteral("power_settings_new"), kPowerIconSize, color);
    painter.end();
    const QIcon icon(pixmap);
    // The cache is emptied whole before a ninth entry would go in, so it never holds more than
    // eight icons. Icons already handed out are shared copies and stay valid.
    if (drawn.size() >= 8)
        drawn.clear();
    drawn.insert(key, icon);
    return icon;
}

}  // namespace

// Gives the branded surface the height its column needs at the width it is given; the surface
// itself places its one child by hand.
class BeginnerHomeView::SurfaceHost final : public QWidget {
public:
    // The surface becomes a child of the host, while the column's parent is left alone: the host
    // keeps the column only to measure its layout. Both are watched, since a layout request at
    // either can mean a new height.
    SurfaceHost(OstruneHomeSurface* surface, QWidget* column, int spacing)
        : _surface(surface), _column(column), _spacing(spacing) {
        surface->setParent(this);
        surface->installEventFilter(this);
        column->installEventFilter(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // Measures the column at the width left inside the spacing, then adds the spacing above and
    // below. With a spacing of 11 and a width of 400, within the surface's maximum, the column is
    // measured at 378; if it needs 900 there, the host asks for 922. Widths past the maximum give
    // the same height as the maximum, and a width under 22 measures at 0 rather than a negative
    // number.
    int heightForWidth(int width) const override {
        const int inner =
            std::max(0, std::min(width, OstruneHomeSurface::kMaxWidth) - 2 * _spacing);
        QLayout* layout = _column->layout();
        int height = 0;
        if (layout) {
            height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(inner)
                                                 : layout->totalSizeHint().height();
            // The height for a width can come out below the layout's minimum; taking the larger
            // keeps the column from being squeezed.
            height = std::max(height, layout->totalMinimumSize().height());
        }
        return height + 2 * _spacing;
    }
    QSize sizeHint() const override {
        // Before the first layout the width is still 0, which would give a height for a column
        // with no room; 800 stands in until there is a real width.
        const int w = width() > 0 ? width() : 800;
        return {w, heightForWidth(w)};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }
    void setSpacing(int spacing) { _spacing = spacing; }

protected:
    void resizeEvent(QResizeEvent*) override { _surface->setGeometry(rect()); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The column asked for a new layout: the surface's height follows it.
        if (event->type() == QEvent::LayoutRequest && (watched == _surface || watched == _column))
            updateGeometry();
        // The event is only observed and goes on to its receiver, which still has to do its own
        // layout.
        return QWidget::eventFilter(watched, event);
    }

private:
    OstruneHomeSurface* _surface;
    QWidget* _column;
    int _spacing;
};

// The order matters: the columns and the stored list are read before the first buildGrid(), the
// column exists before the surface that shows it, and buildActions() runs before the scaffold is
// given the buttons. The listeners come last, when the widgets they touch are in place.
BeginnerHomeView::BeginnerHomeView(QWidget* parent)
    : QWidget(parent), _container(globalState().container()), _addable(new BeginnerAddableModules) {
    _addable->setParent(this);
    setObjectName(QStringLiteral("beginnerHome"));
    _spacing = NumExt::mAp(11);
    // The grids take the spacing as a fraction, but box layouts and the surface take whole pixels:
    // 12.6 becomes 13 here and stays 12.6 between the cards.
    const int gap = static_cast<int>(std::lround(_spacing));
    _columns = beginner::beginnerHomeColumns(_container.read(contentWidthProvider));
    _stored = _container.read(beginnerHomeProvider).modules;

    _column = new QWidget;
    _column->setObjectName(QStringLiteral("beginnerHomeColumn"));
    _columnLayout = new QVBoxLayout(_column);
    _columnLayout->setContentsMargins(0, 0, 0, 0);
    _columnLayout->setSpacing(0);
    _columnLayout->addWidget(new OstruneBrandHeader);
    _columnLayout->addSpacing(gap);
    // Built under the column: the card shows or hides itself at once, and a widget without a
    // parent that shows itself is a window of its own.
    _onboarding = new _OnboardingCard(gap, _container, _column);
    _columnLayout->addWidget(_onboarding);
    _hero = new OstruneConnectionHero(_container);
    _columnLayout->addWidget(_hero);
    _columnLayout->addSpacing(gap);
    _lanes = new LaneSection;
    _columnLayout->addWidget(_lanes);
    _columnLayout->addSpacing(gap);
    _gridBox = new QWidget;
    _gridBox->setObjectName(QStringLiteral("beginnerHomeGrid"));
    new QVBoxLayout(_gridBox);
    _gridBox->layout()->setContentsMargins(0, 0, 0, 0);
    _columnLayout->addWidget(_gridBox);

    _surface = new OstruneHomeSurface(_container, _column, gap, false);
    auto* host = new SurfaceHost(_surface, _column, gap);

    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("beginnerHomeScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 16, 16, kHomeBottomInset);
    // Aligned to the top, the host keeps the height it asks for; the stretch below takes up what
    // is left when the viewport is taller than the content.
    contentLayout->addWidget(host, 0, Qt::AlignTop);
    contentLayout->addStretch(1);
    _scroll->setWidget(content);

    buildActions();
    CommonScaffold view;
    view.title = QString();
    view.body = _scroll;
    view.actions << _closeButton.data() << _addButton.data() << _editToggle.data();
    _scaffold = new CommonScaffoldState(std::move(view), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

    buildGrid();
    presentActions();

    rx::listen(this, _container, beginnerHomeProvider.select([](const BeginnerHomeProps& props) {
        return props.modules;
    }),
               [this](const auto&, const QList<BeginnerHomeModule>& modules) {
                   _stored = modules;
                   // The edited grid keeps its own list while editing.
                   if (!_editing)
                       buildGrid();
                   scheduleAfterBuild();
               });
    // A new content width matters only if it changes the column count; setColumns() returns at
    // once for the same count.
    rx::listen(this, _container, contentWidthProvider, [this](const auto&, double width) {
        setColumns(beginner::beginnerHomeColumns(width));
    });
    // The close button is enabled only while the notifier holds no operation, so a second close
    // cannot be started from here during one.
    rx::watch(this, _container, beginnerHomeOperationNotifier,
              [this](const std::optional<BeginnerHomeOperation>& operation) {
                  if (_closeButton)
                      _closeButton->setEnabled(!operation.has_value());
              });
    // The addable list is worked out after the frame, later than the presentActions() call that
    // follows a grid build, so the add button has to be looked at again when the list changes.
    connect(_addable, &BeginnerAddableModules::changed, this, [this] { presentActions(); });
    // Built before it has its place: the icon follows the theme of the place it shows in.
    ostrune_look::followTheme(this, [this] {
        if (_closeButton)
            _closeButton->setIcon(homePowerIcon(this));
    });
}

BeginnerHomeView::~BeginnerHomeView() {
    // The bar owns them while shown; they are the page's.
    delete _closeButton.data();
    // Each pointer is a QPointer: a button that was already destroyed reads as null here, and
    // deleting null does nothing. One that is still alive takes itself out of its parent as it is
    // deleted, so it is not deleted twice.
    delete _addButton.data();
    delete _editToggle.data();
}

const QList<BeginnerHomeModule>& BeginnerHomeView::addable() const {
    return _addable->value();
}

QList<BeginnerHomeModule> BeginnerHomeView::normalizedStored() const {
    return beginner::normalizeBeginnerModules(_stored);
}

// While editing, the order lives in the edited grid and may be ahead of _stored; otherwise it is
// read from the cards of the plain grid.
QList<BeginnerHomeModule> BeginnerHomeView::shownModules() const {
    if (_superGrid)
        return modulesOfGridItems(_superGrid->currentItems());
    return modulesOfGridItems(_items);
}

QWidget* BeginnerHomeView::cardAt(int index) const {
    const GridItem* item =
        _superGrid ? _superGrid->currentItems().value(index) : _items.value(index);
    // value() gives null for an index outside the list, so a place without a card answers null
    // instead of failing.
    return item ? item->child() : nullptr;
}

IconButton* BeginnerHomeView::addButton() const {
    // Asks for isHidden() rather than isVisible(): the button counts as offered once
    // presentActions() has shown it, even if the page itself is not on screen yet.
    return _addButton && !_addButton->isHidden() ? _addButton.data() : nullptr;
}

// Makes the three buttons without a parent; the scaffold shows them, and the destructor deletes
// those still left. Only the close button gets its starting state here, while the add and edit
// buttons get theirs from presentActions().
void BeginnerHomeView::buildActions() {
    auto* close = new TextButton(QStringLiteral("关闭代理"));
    close->setObjectName(QStringLiteral("closeProxy"));
    close->setIcon(homePowerIcon(this));
    close->setIconSize(QSize(kPowerIconSize, kPowerIconSize));
    close->setEnabled(!_container.read(beginnerHomeOperationNotifier).has_value());
    connect(close, &QAbstractButton::clicked, this, [this] {
        auto controller = _container.read(beginnerHomeControllerProvider);
        detach(controller->closeProxy(), QStringLiteral("close proxy"));
    });
    _closeButton = close;

    auto* add = new IconButton(IconButtonKind::standard, QStringLiteral("add_circle"));
    add->setObjectName(QStringLiteral("addModule"));
    add->setToolTip(QStringLiteral("添加模块"));
    connect(add, &QAbstractButton::clicked, this, [this] { _showAddModuleSheet(); });
    _addButton = add;

    auto* toggle = new IconButton(IconButtonKind::standard, QStringLiteral("edit"));
    toggle->setObjectName(QStringLiteral("editLayout"));
    connect(toggle, &QAbstractButton::clicked, this,
            [this] { detach(_toggleEdit(), QStringLiteral("home edit")); });
    _editToggle = toggle;
}

void BeginnerHomeView::presentActions() {
    if (_addButton)
        _addButton->setVisible(_editing && !_addable->value().isEmpty());
    if (_editToggle) {
        _editToggle->setIconName(_editing ? QStringLiteral("save") : QStringLiteral("edit"));
        _editToggle->setToolTip(_editing ? QStringLiteral("保存布局") : QStringLiteral("编辑布局"));
    }
}

// Replaces whatever is in the grid box with a new grid for the current mode, with cards made from
// the normalized stored list. Anything not yet saved in an edited grid is lost, so _toggleEdit()
// saves first and the module listener does not call this while editing.
void BeginnerHomeView::buildGrid() {
    QLayout* box = _gridBox->layout();
    while (QLayoutItem* item = box->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The old grid can be the very widget whose callback led here, as when back leaves
            // edit mode, so it is hidden now and deleted later from the event loop. Deleting the
            // layout item does not delete the widget.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These pointers refer to cards of the old grid that are about to be deleted; they are dropped
    // now so that shownModules() and cardAt() cannot reach them.
    _items.clear();
    _grid = nullptr;
    _superGrid = nullptr;
    const QList<BeginnerHomeModule> modules = normalizedStored();
    if (!_editing) {
        auto* gridHost = new QWidget;
        gridHost->setObjectName(QStringLiteral("beginnerModuleGrid"));
        _grid = new Grid(gridHost, _columns, _spacing, _spacing);
        for (BeginnerHomeModule module : modules) {
            // A module for which no card is made gives null and takes no place in the grid.
            if (GridItem* item = _gridItemForModule(module, _container)) {
                _items << item;
                _grid->addWidget(item);
            }
        }
        box->addWidget(gridHost);
    } else {
        QList<GridItem*> items;
        for (BeginnerHomeModule module : modules) {
            if (GridItem* item = _gridItemForModule(module, _container))
                items << item;
        }
        QPointer<BeginnerHomeView> self(this);
        auto* grid = new SuperGrid(items, _spacing, _spacing, _columns, [self] {
            if (self)
                detach(self->_handleSave(), QStringLiteral("home save"));
        });
        grid->setObjectName(QStringLiteral("beginnerModuleSuperGrid"));
        _superGrid = grid;
        // A back request takes the same path as the edit button: it saves, leaves edit mode and
        // then answers false. If the page is already gone, it only answers false.
        auto* scope =
            new CommonPopScope(new SystemBackBlock(grid), [self](QWidget*) -> QCoro::Task<bool> {
                if (self) {
                    auto leaving = self->_toggleEdit();
                    co_await std::move(leaving);
                }
                co_return false;
            });
        box->addWidget(scope);
    }
    scheduleAfterBuild();
}

// The plain grid just gets a new count. An edited grid is replaced by a new one holding the same
// cards in their current order, so unsaved moves survive a change of width; buildGrid() would go
// back to the stored list.
void BeginnerHomeView::setColumns(int columns) {
    if (columns == _columns)
        return;
    _columns = columns;
    if (_grid)
        _grid->setCrossAxisCount(columns);
    if (_superGrid) {
        // The edited grid keeps its cards: they move to a grid of the new width.
        QList<GridItem*> kept = _superGrid->currentItems();
        // The cards must leave the old grid before it is given up: deleting a widget deletes its
        // children, and a card still inside would be destroyed while the new grid uses it.
        for (GridItem* item : kept)
            item->setParent(nullptr);
        QLayout* box = _gridBox->layout();
        while (QLayoutItem* item = box->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        QPointer<BeginnerHomeView> self(this);
        auto* grid = new SuperGrid(kept, _spacing, _spacing, _columns, [self] {
            if (self)
                detach(self->_handleSave(), QStringLiteral("home save"));
        });
        grid->setObjectName(QStringLiteral("beginnerModuleSuperGrid"));
        _superGrid = grid;
        box->addWidget(
            new CommonPopScope(new SystemBackBlock(grid), [self](QWidget*) -> QCoro::Task<bool> {
                if (self) {
                    auto leaving = self->_toggleEdit();
                    co_await std::move(leaving);
                }
                co_return false;
            }));
    }
}

void BeginnerHomeView::scheduleAfterBuild() {
    // Several calls before the pass runs give one pass: exchange returns the old flag, so only the
    // first call gets past this line.
    if (std::exchange(_afterBuildScheduled, true))
        return;
    QPointer<BeginnerHomeView> self(this);
    auto run = [self] {
        if (!self)
            return;
        // Cleared before the pass, not after it: afterBuild() may write to the controller, the
        // change comes back through the listener, and that call must be able to schedule a pass of
        // its own.
        self->_afterBuildScheduled = false;
        self->afterBuild();
    };
    if (FrameClock* clock = FrameClock::of(this))
        clock->addPostFrameCallback(run);
    else
        QMetaObject::invokeMethod(this, run, Qt::QueuedConnection);
}

void BeginnerHomeView::afterBuild() {
    const QList<BeginnerHomeModule> normalized = normalizedStored();
    // A stored list that needed cleaning is rewritten once; the controller stores only a change.
    if (normalized != _stored)
        _container.read(beginnerHomeControllerProvider)->updateModules(normalized);
    _addable->set(beginner::addableBeginnerModules(normalized));
}

// Entering edit mode does not wait; leaving it first waits for the save. _editing flips only after
// that, so a stored change that arrives during the save does not rebuild the grid being saved. The
// mode's state is then read afresh and the grid built once for the new mode.
QCoro::Task<> BeginnerHomeView::_toggleEdit() {
    if (_leavingEdit)
        co_return;
    QPointer<BeginnerHomeView> self(this);
    if (_editing) {
        _leavingEdit = true;
        auto saving = _handleSave();
        co_await std::move(saving);
        // The page may have been destroyed during the wait; no member may be touched before this
        // check.
        if (!self)
            co_return;
        _leavingEdit = false;
    }
    _editing = !_editing;
    _stored = _container.read(beginnerHomeProvider).modules;
    _columns = beginner::beginnerHomeColumns(_container.read(contentWidthProvider));
    _surface->setEditing(_editing);
    buildGrid();
    presentActions();
}

// Does nothing outside edit mode or for a grid without cards. The grid is held by a QPointer of
// its own, because during the wait it can be replaced by setColumns() or go away with the page.
QCoro::Task<> BeginnerHomeView::_handleSave() {
    QPointer<BeginnerHomeView> self(this);
    QPointer<SuperGrid> grid = _superGrid;
    if (!grid || grid->currentItems().isEmpty())
        co_return;
    auto settling = grid->isTransformCompleter();
    co_await std::move(settling);
    if (!self || !grid)
        co_return;
    // Read after the wait, so the list includes changes the grid made in the meantime.
    const QList<BeginnerHomeModule> modules = modulesOfGridItems(grid->currentItems());
    // An empty layout is never stored.
    if (modules.isEmpty())
        co_return;
    _container.read(beginnerHomeControllerProvider)->updateModules(modules);
}

// Ignored outside edit mode, which covers a sheet still open after editing has ended. Nothing is
// written here: the new list reaches the controller through _handleSave().
void BeginnerHomeView::addModule(BeginnerHomeModule module) {
    if (!_superGrid)
        return;
    if (GridItem* item = _gridItemForModule(module, _container))
        _superGrid->handleAdd(item);
}

void BeginnerHomeView::_showAddModuleSheet() {
    QPointer<BeginnerHomeView> self(this);
    // The sheet gets the live object rather than a copy of the list, so it can follow changes as
    // modules are added, and the QPointer turns null if the page goes first.
    QPointer<BeginnerAddableModules> modules(_addable);
    rx::Container* container = &_container;
    auto shown = showSheet<Unit>(
        [self, modules, container](QWidget*) -> QWidget* {
            auto* body =
                new _AddBeginnerModuleModal(modules, *container, [self](BeginnerHomeModule module) {
                    if (self)
                        self->addModule(module);
                });
            return new AdaptiveSheetScaffold(body, QStringLiteral("添加模块"), false, {});
        },
        this);
    // The task is passed as a parameter and so lives in the coroutine's own frame. A capture would
    // live in the temporary lambda, which is gone once this statement ends. The sheet's result is
    // not used.
    detach(
        [](QCoro::Task<std::optional<Unit>> shown) -> QCoro::Task<> {
            co_await std::move(shown);
        }(std::move(shown)),
        QStringLiteral("add module sheet"));
}

}  // namespace ostrune
