/*
 * Keeps a page's app bar, loading line, keyword chips, body and floating button in step with a
 * view description and a search state. The constructor and rebuild() take in the description;
 * later search changes go through _setAppBarState(), which rebuilds the bar and signals when
 * search mode flips. The bar, the loading line and the floating button are positioned by hand in
 * _layoutOverlays(), while layouts arrange the rest. Scrolling by the user in the body decides
 * whether the floating button is extended.
 */
#include "widgets/scaffold/common_scaffold.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QScroller>
#include <QTimer>
#include <QVBoxLayout>

#include "common/scheduler.h"
#include "l10n/app_localizations.h"
#include "theme/app_theme.h"
#include "theme/theme_font.h"
#include "widgets/card/common_chip.h"
#include "widgets/material/app_bar.h"
#include "widgets/material/icon_button.h"
#include "widgets/material/linear_progress.h"
#include "widgets/material/material_colors.h"
#include "widgets/motion/frame_clock.h"
#include "widgets/navigation/common_pop_scope.h"
#include "widgets/navigation/system_back_block.h"
#include "widgets/scaffold/flow_layout.h"
#include "widgets/scaffold/gen_actions.h"
#include "widgets/scope/common_scaffold_fab_extended_provider.h"

namespace ostrune {

namespace {

// The bar's look while searching: the current theme with the bar opaque grey (dark) or white,
// its icons grey, and text on it in the scheme's on-surface colour.
AppTheme searchingAppBarTheme(const AppTheme& theme) {
    AppTheme copy = theme;
    const bool dark = theme.colorScheme.brightness == Brightness::dark;
    copy.colorScheme.roles.surface =
        dark ? CommonScaffoldState::kSearchBarDark : CommonScaffoldState::kSearchBarLight;
    copy.colorScheme.roles.onSurfaceVariant = CommonScaffoldState::kSearchIcon;
    return copy;
}

}  // namespace

// The search input belongs to the scaffold and is lent to the bar only while searching, so
// deleting the bar need not take the input and its text along.
CommonScaffoldState::CommonScaffoldState(CommonScaffold view, QWidget* parent)
    : QWidget(parent),
      _view(std::move(view)),
      _barSlot(new QWidget(this)),
      _searchInput(new QLineEdit(this)),
      _progress(new LinearProgress(_barSlot)),
      _bodySlot(new QWidget(this)),
      _bodyColumn(new QVBoxLayout(_bodySlot)),
      _keywordsArea(new QWidget(_bodySlot)),
      _keywordsFlow(new FlowLayout(8, 8, _keywordsArea)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _barSlot->setFixedHeight(kBarHeight);
    _barSlot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(_barSlot);
    column->addWidget(_bodySlot, 1);

    _bodyColumn->setContentsMargins(0, 0, 0, 0);
    _bodyColumn->setSpacing(0);
    _keywordsFlow->setContentsMargins(16, 16, 16, 16);
    QSizePolicy keywordsPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Chips wrap into more rows on a narrower page, so the area's height follows from its width.
    keywordsPolicy.setHeightForWidth(true);
    _keywordsArea->setSizePolicy(keywordsPolicy);
    _bodyColumn->addWidget(_keywordsArea);

    _searchInput->hide();
    _searchInput->setFrame(false);
    _searchInput->setObjectName(QStringLiteral("searchInput"));
    followThemeFont(_searchInput, &TextTheme::titleLarge);
    _searchInput->setPlaceholderText(AppLocalizations().search());
    // Only the user's edits reach the page; clearing by code tells it once, by itself.
    connect(_searchInput, &QLineEdit::textEdited, this,
            [this](const QString& text) { _notifySearch(text); });

    _progress->setValue(std::nullopt);
    _progress->hide();

    // Set directly and not through _setAppBarState(), so a view that arrives with a query opens in
    // search mode without emitting searchModeChanged.
    _appBarState = AppBarState{.actions = {}, .searchState = _view.searchState, .editState = {}};
    _loading = _view.isLoading;
    _buildAppBar();
    _progress->setVisible(_loading);
    _placeBody(_view.body);
    _placeFloatingButton(_view.floatingActionButton);
    _buildKeywords();
}

CommonScaffoldState::~CommonScaffoldState() = default;

// Compares the new view with the previous one and touches the parts that differ; only the keywords
// are rebuilt every time. Widgets are compared by pointer, so passing the same body again keeps it
// in place with its state.
void CommonScaffoldState::rebuild(CommonScaffold view) {
    CommonScaffold old = std::exchange(_view, std::move(view));
    // The comparison is with the previous view, not with the current bar state. A search the user
    // opened therefore survives a rebuild with an unchanged search state, while a changed one
    // replaces it, query included.
    if (_view.searchState != old.searchState)
        _setAppBarState(
            AppBarState{.actions = {}, .searchState = _view.searchState, .editState = {}});
    else if (_view.title != old.title || _view.actions != old.actions || _view.appBar != old.appBar)
        _buildAppBar();
    if (_view.isLoading != old.isLoading)
        _setLoading(_view.isLoading);
    if (_view.body != old.body) {
        // The scaffold disposes of a body it no longer shows. Deletion waits for the event loop,
        // so a rebuild started from inside the old body does not destroy it under its own handler.
        if (old.body)
            old.body->deleteLater();
        _placeBody(_view.body);
    }
    if (_view.floatingActionButton != old.floatingActionButton) {
        if (old.floatingActionButton)
            old.floatingActionButton->deleteLater();
        _placeFloatingButton(_view.floatingActionButton);
    }
    _buildKeywords();
}

// An empty query still counts as searching; only an absent one means the normal bar.
bool CommonScaffoldState::isSearch() const {
    return _appBarState.searchState && _appBarState.searchState->query.has_value();
}

std::optional<QString> CommonScaffoldState::query() const {
    if (!_appBarState.searchState)
        return std::nullopt;
    return _appBarState.searchState->query;
}

// Duplicates are dropped, so each chip stands for one keyword and _deleteKeyword() can find it by
// its text.
void CommonScaffoldState::addKeyword(const QString& keyword) {
    if (_keywords.contains(keyword))
        return;
    QList<QString> next = _keywords;
    next.append(keyword);
    _setKeywords(std::move(next));
}

void CommonScaffoldState::_deleteKeyword(const QString& keyword) {
    const qsizetype at = _keywords.indexOf(keyword);
    if (at < 0)
        return;
    QList<QString> next = _keywords;
    next.removeAt(at);
    _setKeywords(std::move(next));
}

void CommonScaffoldState::_setKeywords(QList<QString> keywords) {
    _keywords = std::move(keywords);
    _buildKeywords();
}

// Leaves search at once, whatever the field holds. The text is cleared and the page told first, so
// its filter is already empty when searchModeChanged is emitted.
void CommonScaffoldState::handleExitSearching() {
    if (!isSearch())
        return;
    _handleClearInput();
    _updateSearchState([](std::optional<AppBarSearchState> state) {
        if (state)
            state->query.reset();
        return state;
    });
}

// The close button works in two steps. With "abc" in the field, the first press empties it and
// stays in search; the next press finds it empty and leaves search, without calling onSearch
// again.
void CommonScaffoldState::_handleClear() {
    if (!_searchInput->text().isEmpty()) {
        _handleClearInput();
        return;
    }
    _updateSearchState([](std::optional<AppBarSearchState> state) {
        if (state)
            state->query.reset();
        return state;
    });
}

// QLineEdit::clear() does not emit textEdited, so the empty text is passed on by hand; otherwise
// the page would keep its last search.
void CommonScaffoldState::_handleClearInput() {
    _searchInput->clear();
    _notifySearch(QString());
}

void CommonScaffoldState::_notifySearch(const QString& text) const {
    if (_appBarState.searchState && _appBarState.searchState->onSearch)
        _appBarState.searchState->onSearch(text);
}

// The transform works on a copy, so _setAppBarState() can still compare the old state with the new
// one.
void CommonScaffoldState::_updateSearchState(
    const std::function<std::optional<AppBarSearchState>(std::optional<AppBarSearchState>)>&
        transform) {
    _setAppBarState(AppBarState{
        .actions = {}, .searchState = transform(_appBarState.searchState), .editState = {}});
}

void CommonScaffoldState::_setAppBarState(AppBarState state) {
    if (state == _appBarState)
        return;
    // Read before the state is replaced, to detect a flip afterwards. The signal comes last, so
    // listeners find the bar already rebuilt, and a change that keeps the mode emits nothing.
    const bool wasSearch = isSearch();
    _appBarState = std::move(state);
    _buildAppBar();
    if (wasSearch != isSearch())
        emit searchModeChanged(isSearch());
}

void CommonScaffoldState::_setLoading(bool loading) {
    _loading = loading;
    _progress->setVisible(loading);
    // The bar fills the same slot, so the line must be above it to be seen.
    if (loading)
        _progress->raise();
}

// Called for each user scroll step, so an unchanged value returns early and the button hears only
// a change of direction. The flag is kept even without a button, and a later one starts with it.
void CommonScaffoldState::_setFabExtended(bool extended) {
    if (_fabExtended == extended)
        return;
    _fabExtended = extended;
    if (_fab)
        CommonScaffoldFabExtendedProvider::provide(_fab, extended);
}

// Deleting a bar deletes its children, so the view's actions and the search input are moved back
// to the scaffold before the bar is emptied or removed. Actions that are not inside the bar stay
// where they are.
void CommonScaffoldState::_reclaimActions() {
    for (QWidget* action : _view.actions) {
        if (action && _bar && _bar->isAncestorOf(action)) {
            action->hide();
            action->setParent(this);
        }
    }
    if (_searchInput->parentWidget() != this) {
        _searchInput->hide();
        _searchInput->setParent(this);
    }
}

// A bar supplied by the view replaces the built one. Otherwise a single AppBar is kept across
// builds and refilled, either with the search field and its two buttons or with the title and
// actions.
void CommonScaffoldState::_buildAppBar() {
    const bool searching = isSearch();
    if (_view.appBar) {
        // A ready-made bar: the scaffold only places it.
        if (_bar) {
            _reclaimActions();
            // The wrapper, while searching, holds the bar.
            if (_searchWrap)
                delete _searchWrap;
            else
                delete _bar;
            // Cleared so that a later view without its own bar creates a new one.
            _bar = nullptr;
        }
        if (_view.appBar->parentWidget() != _barSlot) {
            _view.appBar->setParent(_barSlot);
            _view.appBar->show();
        }
        _layoutOverlays();
        return;
    }
    if (!_bar) {
        _bar = new AppBar(_barSlot);
        _bar->show();
    }
    _reclaimActions();

    if (searching) {
        auto* back = new IconButton(IconButtonKind::standard, QStringLiteral("arrow_back"));
        back->setObjectName(QStringLiteral("searchBack"));
        connect(back, &QAbstractButton::clicked, this, [this] { handleExitSearching(); });
        _bar->setLeading(back);
        _bar->setTitleWidget(_searchInput);
        _searchInput->show();
        auto* close = new IconButton(IconButtonKind::standard, QStringLiteral("close"));
        close->setObjectName(QStringLiteral("searchClose"));
        connect(close, &QAbstractButton::clicked, this, [this] { _handleClear(); });
        _bar->setActions(genActions({close}));
    } else {
        _bar->setLeading(nullptr);
        if (impliesBackButton(this)) {
            // What a pushed page shows by itself: a way back to the page under it.
            auto* back = new IconButton(IconButtonKind::standard, QStringLiteral("arrow_back"));
            back->setObjectName(QStringLiteral("pageBack"));
            connect(back, &QAbstractButton::clicked, this, [this] {
                if (Navigator* navigator = Navigator::of(this))
                    navigator->maybePop();
            });
            _bar->setLeading(back);
        }
        // Remembered for showEvent(), which rebuilds the bar when the answer has changed since.
        _hadBackButton = impliesBackButton(this);
        _bar->setTitleWidget(nullptr);
        _bar->setTitle(_view.title.value_or(QString()));
        QList<QWidget*> actions;
        // The search button goes before the view's own actions. It sets an empty query, which is
        // enough to turn search mode on.
        if (_appBarState.searchState && _appBarState.searchState->autoAddSearch) {
            auto* search = new IconButton(IconButtonKind::standard, QStringLiteral("search"));
            search->setObjectName(QStringLiteral("searchOpen"));
            connect(search, &QAbstractButton::clicked, this, [this] {
                _updateSearchState([](std::optional<AppBarSearchState> state) {
                    if (state)
                        state->query = QString();
                    return state;
                });
            });
            actions.append(search);
        }
        for (QWidget* action : _view.actions) {
            if (action)
                actions.append(action);
        }
        _bar->setActions(genActions(actions));
    }
    _buildAppBarWrap(searching);
    if (searching) {
        _searchInput->setFocus(Qt::OtherFocusReason);
        // The input shows within this turn; focus it again once it is on screen.
        QTimer::singleShot(0, _searchInput, [input = QPointer<QLineEdit>(_searchInput)] {
            if (input && input->isVisible())
                input->setFocus(Qt::OtherFocusReason);
        });
    }
}

// Moves the bar into or out of the wrapper that gives search its colours and back handling. Theme
// changes and shows call it too, so an existing wrapper is reused and only its colours are
// refreshed.
void CommonScaffoldState::_buildAppBarWrap(bool searching) {
    if (!searching) {
        if (_searchWrap) {
            // The bar leaves the wrapper before the wrapper is deleted, or it would be destroyed
            // with it.
            _bar->setParent(_barSlot);
            _bar->show();
            delete _searchWrap;
        }
        _layoutOverlays();
        return;
    }
    if (!_searchWrap) {
        // While searching a back request leaves search, not the page, and the application's
        // back-or-exit is held off.
        auto* scope = new CommonPopScope(_bar, CommonPopScope::answer([this](QWidget*) {
                                             if (!isSearch())
                                                 return true;
                                             handleExitSearching();
                                             return false;
                                         }));
        auto* block = new SystemBackBlock(scope, _barSlot);
        block->setObjectName(QStringLiteral("searchBackBlock"));
        _searchWrap = block;
        block->show();
    }
    // Read from the slot, outside the wrapper. A lookup from inside would find the search copy
    // instead of the page's theme.
    const AppTheme& outer = AppTheme::of(_barSlot);
    AppTheme::provideScope(_searchWrap, searchingAppBarTheme(outer));
    QPalette pal = _searchInput->palette();
    const ColorRoles& roles = searchingAppBarTheme(outer).colorScheme.roles;
    // A transparent base lets the bar's own colour show through the field. QLineEdit draws from
    // its palette, so the scheme's text colours have to be copied into it.
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, roleColor(roles.onSurface));
    pal.setColor(QPalette::PlaceholderText, withAlpha(roles.onSurface, 0.6));
    _searchInput->setPalette(pal);
    _bar->update();
    _layoutOverlays();
}

void CommonScaffoldState::_buildKeywords() {
    while (QLayoutItem* item = _keywordsFlow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& keyword : _keywords) {
        auto* chip = new CommonChip(
            keyword, [this, keyword] { _deleteKeyword(keyword); }, ChipType::delete_);
        _keywordsFlow->addWidget(chip);
    }
    // Hidden when empty, because its margins of 16 would otherwise still take space above the
    // body.
    _keywordsArea->setVisible(!_keywords.isEmpty());
    if (!_view.onKeywordsUpdate)
        return;
    // The page hears the list after the frame, even when it did not change.
    const quint64 build = ++_keywordsBuild;
    // Several builds can be waiting for the same frame, but only the newest one speaks: if builds
    // 4 and 5 are queued, callback 4 sees the counter at 5 and returns. The list is read when the
    // callback runs, and the guarded pointer covers a scaffold destroyed in between.
    auto notify = [self = QPointer<CommonScaffoldState>(this), build] {
        if (!self || self->_keywordsBuild != build || !self->_view.onKeywordsUpdate)
            return;
        self->_view.onKeywordsUpdate(self->_keywords);
    };
    // Not in a window yet: a frame's time from now.
    if (!parentWidget() && !isVisible())
        scheduler().schedule(FrameClock::kFrameInterval, std::move(notify));
    else
        FrameClock::of(this)->addPostFrameCallback(std::move(notify));
}

void CommonScaffoldState::_placeBody(QWidget* body) {
    _body = body;
    if (!body)
        return;
    body->setParent(_bodySlot);
    // The stretch gives the body all the height the keyword area leaves.
    _bodyColumn->addWidget(body, 1);
    body->show();
    _watchScrollAreas();
}

void CommonScaffoldState::_placeFloatingButton(QWidget* button) {
    _fab = button;
    if (!button)
        return;
    // Provided before the move, so a button that follows the flag finds it on its parent change.
    CommonScaffoldFabExtendedProvider::provide(button, _fabExtended);
    // A child of the scaffold and not of the body slot, so it floats over the content and no
    // layout moves it.
    button->setParent(this);
    button->show();
    button->raise();
    _layoutOverlays();
}

void CommonScaffoldState::_layoutOverlays() {
    const QRect slot(QPoint(0, 0), _barSlot->size());
    // The outermost widget is the one to size: the view's own bar, else the search wrapper with
    // the bar inside, else the bar itself.
    if (QWidget* bar = _view.appBar ? _view.appBar : (_searchWrap ? _searchWrap.data() : _bar))
        bar->setGeometry(slot);
    const int h = _progress->sizeHint().height();
    // The line lies along the bottom edge of the bar slot, over the bar, so showing it does not
    // push the body down.
    _progress->setGeometry(0, slot.height() - h, slot.width(), h);
    _progress->raise();
    if (_fab) {
        const QSize size = _fab->sizeHint();
        // Keeps 16 from the right and bottom edges. On a page of 400 by 800, a button of 56 by 56
        // gets x 328 and y 728.
        _fab->setGeometry(width() - 16 - size.width(), height() - 16 - size.height(), size.width(),
                          size.height());
        _fab->raise();
    }
}

void CommonScaffoldState::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), roleColor(materialRoles(this).surface));
}

void CommonScaffoldState::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _barSlot->setFixedWidth(width());
    // No layout manages the overlays, so each resize has to place them again.
    _layoutOverlays();
}

void CommonScaffoldState::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Subscribes once; if the result is empty, the next show tries again.
    if (!_followsTheme) {
        // The search look is a copy of the theme around the scaffold, so it follows that one.
        _followsTheme = AppTheme::dependOn(this, [this] {
            if (isSearch())
                _buildAppBarWrap(true);
        });
    }
    // The constructor can run before the page has its final parents, so the theme around it and
    // the route are only settled by now. Search colours are refreshed, and the back arrow is added
    // or removed if the route says so.
    if (isSearch())
        _buildAppBarWrap(true);
    else if (!_view.appBar && _hadBackButton != impliesBackButton(this))
        _buildAppBar();  // pushed since the last build
    // Picks up scroll areas that joined the body after it was placed.
    _watchScrollAreas();
    _layoutOverlays();
}

// Can be called repeatedly: areas already listed are skipped, so none is connected twice.
// findChildren() leaves out the body itself, which is why a body that is a scroll area is added
// separately.
void CommonScaffoldState::_watchScrollAreas() {
    if (!_body)
        return;
    QList<QAbstractScrollArea*> found = _body->findChildren<QAbstractScrollArea*>();
    if (auto* own = qobject_cast<QAbstractScrollArea*>(_body.data()))
        found.prepend(own);
    for (QAbstractScrollArea* area : found) {
        // A scaffold inside the body hears its own scrolling.
        if (_scrollAreas.contains(area) || BuildContextExtension::commonScaffoldState(area) != this)
            continue;
        _scrollAreas.append(area);
        QScrollBar* bar = area->verticalScrollBar();
        // The two lists run in parallel by index, so they must grow together. The current value is
        // the baseline for the first scroll.
        _scrollValues.append(bar->value());
        // Input can land on any of the three: keys on the area, wheel and touch on the viewport,
        // dragging on the bar.
        area->installEventFilter(this);
        area->viewport()->installEventFilter(this);
        bar->installEventFilter(this);
        connect(bar, &QScrollBar::valueChanged, this,
                [this, area = QPointer<QAbstractScrollArea>(area)](int value) {
                    if (area)
                        _scrolled(area, value);
                });
    }
}

// Only observes and consumes nothing itself. An input event opens a short window, until the event
// loop comes round to the timer, in which a changed scroll value counts as the user's doing.
// Further events inside it start no second timer.
bool CommonScaffoldState::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Wheel:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::TouchUpdate:
            if (!_userInput) {
                _userInput = true;
                QTimer::singleShot(0, this, [this] { _userInput = false; });
            }
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void CommonScaffoldState::_scrolled(QAbstractScrollArea* area, int value) {
    const qsizetype at = _scrollAreas.indexOf(area);
    if (at < 0)
        return;
    // Stored before the checks below, so jumps made by code also move the baseline. If code jumps
    // from 100 to 500 and the user then scrolls to 480, that is compared with 500 and counts as
    // up.
    const int previous = std::exchange(_scrollValues[at], value);
    QScrollBar* bar = area->verticalScrollBar();
    // A flick keeps scrolling after its last input event, so a running scroller counts as the user
    // too. hasScroller() is asked first because QScroller::scroller() would create one.
    const bool kinetic = QScroller::hasScroller(area->viewport()) &&
                         QScroller::scroller(area->viewport())->state() != QScroller::Inactive;
    // Jumps made by code (following the end of a list) are not the user's and move nothing.
    if (!_userInput && !bar->isSliderDown() && !kinetic)
        return;
    // Scrolling down collapses the button and scrolling up extends it; an equal value changes
    // nothing.
    if (value > previous)
        _setFabExtended(false);
    else if (value < previous)
        _setFabExtended(true);
}

// Looks through the navigator's routes in order until it meets this one. With A then B, B gets a
// back button while A is staying; if A is leaving it is skipped and B gets none. The first route
// never gets one, nor does a widget outside a route.
bool impliesBackButton(const QWidget* widget) {
    Route* route = Route::of(widget);
    if (!route || !route->navigator())
        return false;
    for (Route* below : route->navigator()->routes()) {
        if (below == route)
            return false;
        if (!below->isLeaving())
            return true;
    }
    return false;
}

namespace BuildContextExtension {

// Returns the nearest scaffold, starting with the widget itself, or null if there is none. For
// nested scaffolds this is the innermost, which _watchScrollAreas() relies on to leave inner pages
// alone.
CommonScaffoldState* commonScaffoldState(const QWidget* widget) {
    for (auto* w = const_cast<QWidget*>(widget); w; w = w->parentWidget()) {
        if (auto* state = qobject_cast<CommonScaffoldState*>(w))
            return state;
    }
    return nullptr;
}

}  // namespace BuildContextExtension

}  // namespace ostrune
