/*
 * Assembles the home shell and ties it to the application state. The nesting, from outside in, is
 * back scope, sidebar container, surface, then the page view above the bottom bar. Control runs in
 * a circle: a tap on the bar only writes the current page label, the listener on that label moves
 * the page view, and the navigation state refreshes the bar. A back request takes a separate path
 * through handleHomeBack.
 */
#include "pages/home/home_page.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "actions/global_state.h"
#include "actions/system_action.h"
#include "pages/home/app_sidebar_container.h"
#include "pages/home/home_navigation_bar.h"
#include "pages/home/home_page_view.h"
#include "pages/home/navigation_pages.h"
#include "providers/navigation_state.h"
#include "providers/runtime.h"
#include "rx/binding.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"

namespace ostrune {

namespace {

// The material surface under the pages and the bar.
class HomeSurface final : public QWidget {
public:
    explicit HomeSurface(QWidget* parent = nullptr) : QWidget(parent) {
        AppTheme::dependOn(this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), AppTheme::of(this).colorScheme.color(&ColorRoles::surface));
    }
};

// The page the current label names, where it is built; several widgets may carry the name
// while a page of the other view kind waits to be deleted, so the shown one wins.
QWidget* currentPageOf(QWidget* scope, PageLabel label) {
    QWidget* found = nullptr;
    for (QWidget* widget : scope->findChildren<QWidget*>(enumName(label))) {
        // isVisibleTo() ignores whether the scope itself is on screen, so the right page is found
        // in a hidden window too. During a slide both wrappers are hidden, and the first match
        // serves instead.
        if (widget->isVisibleTo(scope))
            return widget;
        if (!found)
            found = widget;
    }
    return found;
}

QCoro::Task<bool> handleHomeBack(QPointer<QWidget> scope) {
    rx::Container& container = globalState().container();
    const PageLabel label = container.read(currentPageLabelProvider);
    QWidget* page = scope ? currentPageOf(scope, label) : nullptr;
    // The search starts at the page, so in the wide views it meets the navigator wrapped around
    // that page; without a page it starts at the scope.
    Navigator* navigator = Navigator::of(page ? page : scope.data());
    if (navigator && navigator->canPop()) {
        navigator->pop();
        // Both exits answer false, so the shell's own route stays whatever the back request did.
        co_return false;
    }
    auto backOrExit = container.read(systemActionProvider.notifier())->handleBackOrExit();
    co_await std::move(backOrExit);
    co_return false;
}

}  // namespace

HomeBackScopeContainer::HomeBackScopeContainer(QWidget* child, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The handler is a coroutine, so it takes the context as a QPointer instead of a bare pointer
    // that could dangle.
    _scope = new CommonPopScope(
        child, [](QWidget* context) { return handleHomeBack(QPointer<QWidget>(context)); }, this);
    layout->addWidget(_scope);
}

HomePage::HomePage(QWidget* parent) : QWidget(parent) {
    auto* surface = new HomeSurface;
    auto* column = new QVBoxLayout(surface);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _pageView = new HomePageView(surface);
    // The stretch gives the page view all height the bar leaves, and the full height once the bar
    // is hidden.
    column->addWidget(_pageView, 1);
    _bar = new HomeNavigationBar(surface);
    column->addWidget(_bar);

    _sidebar = new AppSidebarContainer(surface);
    auto* back = new HomeBackScopeContainer(_sidebar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(back);

    connect(_bar, &HomeNavigationBar::destinationSelected, this, [this](int index) {
        // The bar reports a position, which means something only against _barLabels, the list
        // filled together with its destinations.
        if (index < 0 || index >= _barLabels.size())
            return;
        globalState().container().read(currentPageLabelProvider.notifier())->set(_barLabels[index]);
    });

    rx::Container& container = globalState().container();
    // Items and view kind are handed over as a pair, so a change of either one runs the same
    // syncItems, which reads both afresh.
    rx::watch(this, container, currentNavigationItemsStateProvider,
              [this](const NavigationItemsState&) { syncItems(); });
    rx::watch(this, container, isMobileViewProvider, [this](const bool&) { syncItems(); });
    rx::listen(this, container, currentPageLabelProvider,
               [this](const std::optional<PageLabel>& previous, const PageLabel& next) {
                   // An empty previous value differs from every label, so a first notification
                   // without one still moves the page view.
                   if (previous != next)
                       _pageView->_toPage(next);
               });
    rx::watch(this, container, navigationStateProvider,
              [this](const NavigationState&) { applyNavigationState(); });
}

void HomePage::syncItems() {
    rx::Container& container = globalState().container();
    _pageView->setItems(container.read(currentNavigationItemsStateProvider).value,
                        container.read(isMobileViewProvider));
}

void HomePage::applyNavigationState() {
    const NavigationState state = globalState().container().read(navigationStateProvider);
    const bool mobile = state.viewMode == ViewMode::mobile;
    // In the other views the bar is hidden and keeps its last labels and destinations; they are
    // rebuilt when a mobile state arrives.
    _bar->setVisible(mobile);
    if (!mobile)
        return;
    _barLabels.clear();
    QList<HomeNavigationBar::Destination> destinations;
    for (const NavigationItem& item : state.navigationItems) {
        // One loop fills both lists, so entry i of one belongs to entry i of the other; skipping
        // an item in only one would send taps to the wrong page.
        _barLabels << item.label;
        destinations << HomeNavigationBar::Destination{item.icon.name,
                                                       pageLabelText(item.label, this)};
    }
    _bar->setDestinations(std::move(destinations));
    _bar->setSelectedIndex(static_cast<int>(state.currentIndex));
}

}  // namespace ostrune
