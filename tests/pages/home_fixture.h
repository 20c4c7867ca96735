/*
 * Builds the home shell on virtual time, so that tests can drive it as a user would and look at it
 * between frames. The setup becomes overrides in a state container, which is installed in the
 * global state before the window, its navigator and the home page are made. From then on changes
 * go in through the container's providers, and the results are read from the widgets. Nothing
 * moves by itself: flush() delivers queued events, while settle() and advance() also move the
 * clock. Because the container is installed process-wide, one shell has to be gone before the next
 * is built.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QVBoxLayout>
#include <memory>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "pages/home/app_sidebar_container.h"
#include "pages/home/home_navigation_bar.h"
#include "pages/home/home_page.h"
#include "pages/home/home_page_view.h"
#include "pages/home/navigation_pages.h"
#include "providers/derived.h"
#include "providers/navigation_state.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/rx.h"
#include "theme/app_theme.h"
#include "virtual_scheduler.h"
#include "widgets/navigation/common_route.h"
#include "widgets/navigation/navigator.h"

namespace ostrune::test {

// How the shell starts: the width of the view, whether the core reports groups (the proxies
// page is offered), and the settings that change its behaviour.
struct ShellSetup {
    int width = 1000;
    int height = 700;
    bool groups = true;
    bool animate = true;
    bool showLabel = false;
    bool openLogs = false;
    bool minimizeOnExit = true;
    PageLabel label = PageLabel::home;
    Brightness brightness = Brightness::light;
};

// An empty list takes the proxies page out of the navigation. One group with a single proxy is
// enough to offer it.
inline QList<Group> groupsFor(bool present) {
    if (!present)
        return {};
    Group visible;
    visible.name = QStringLiteral("Proxy");
    visible.all = {Proxy{QStringLiteral("HK"), QStringLiteral("Trojan"), std::nullopt}};
    return {visible};
}

// A window whose root navigator shows the home page, on virtual time, with the state container
// installed as the global state's.
struct HomeShell {
    VirtualScheduler& clock;
    // Held by the shell while the global state gets a bare pointer to it, so that pointer has to
    // be cleared before this member goes.
    std::unique_ptr<rx::Container> container;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Belongs to the window once the layout has taken it in, so it is not deleted here and dangles
    // after the window is reset.
    Navigator* root = new Navigator;
    HomePage* home = nullptr;

    HomeShell(VirtualScheduler& scheduler, const ShellSetup& setup) : clock(scheduler) {
        // The page table and the texts have to be in place before the home page is made further
        // down, since it builds its first page and labels from them.
        installNavigationPages();
        AppLocalizations::load(Locale(QStringLiteral("en")));
        AppSettingProps app;
        app.isAnimateToPage = setup.animate;
        app.showLabel = setup.showLabel;
        app.openLogs = setup.openLogs;
        app.minimizeOnExit = setup.minimizeOnExit;
        PatchClashConfig patch;
        patch.mode = Mode::rule;
        container = std::make_unique<rx::Container>(std::vector<rx::Override>{
            initProvider.overrideWithState(true),
            groupsProvider.overrideWithState(groupsFor(setup.groups)),
            appSettingProvider.overrideWithState(app),
            patchClashConfigProvider.overrideWithState(patch),
            currentPageLabelProvider.overrideWithState(setup.label),
            viewSizeProvider.overrideWithState(QSizeF(setup.width, setup.height))});
        // Before any page is built, because pages may look up their state through the global state
        // and not through this struct.
        globalState().setContainer(container.get());
        AppTheme::provideScope(window.get(),
                               AppTheme::fromScheme(ColorScheme::fromSeed(
                                   0xFF665390, setup.brightness, DynamicSchemeVariant::tonalSpot)));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(root);
        home = new HomePage;
        (void)root->push<bool>(new CommonDesktopRoute([page = home] { return page; }));
        window->resize(setup.width, setup.height);
        window->show();
        settle();
    }
    // The order matters: the widgets go first, while the container is still installed, then
    // settle() delivers their late deletions, and then the global pointer is cleared. The
    // container itself is destroyed after this body.
    ~HomeShell() {
        window.reset();
        settle();
        globalState().setContainer(nullptr);
    }

    // Three rounds, because handling an event can post further ones. Deferred deletions are sent
    // by name, as processEvents() does not deliver them outside a running event loop.
    static void flush() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // Delivers what is queued and runs a few frames.
    void settle(int frames = 3) {
        flush();
        for (int i = 0; i < frames; ++i) {
            clock.advance(std::chrono::milliseconds(16));
            flush();
        }
    }
    // One jump of the clock, with queued events delivered after it and not between frames as in
    // settle().
    void advance(int ms) {
        clock.advance(std::chrono::milliseconds(ms));
        flush();
    }

    // The window and the stored view size change together, as the theme manager keeps them.
    void resize(int width, int height = 700) {
        window->resize(width, height);
        container->read(viewSizeProvider.notifier())->set(QSizeF(width, height));
        settle();
    }

    HomePageView& pageView() const { return *home->pageView(); }
    HomeNavigationBar& bar() const { return *home->navigationBar(); }
    AppSidebarContainer& sidebar() const { return *home->sidebar(); }
    PageLabel label() const { return container->read(currentPageLabelProvider); }
    // Flushes without moving the clock, so a test can still catch the state before the next frame.
    void setLabel(PageLabel label) {
        container->read(currentPageLabelProvider.notifier())->set(label);
        flush();
    }
    void setGroups(bool present) {
        container->read(groupsProvider.notifier())->set(groupsFor(present));
        settle();
    }
    // The pages carry their label as object name, so this tells which one is current. It is empty
    // when there is none.
    QString shownName() const {
        QWidget* view = pageView().currentView();
        return view ? view->objectName() : QString();
    }
    double sideWidth() const { return container->read(sideWidthProvider); }
};

}  // namespace ostrune::test
