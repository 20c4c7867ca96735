/*
 * Builds the page around one scaffold, whose body, actions and floating button come from
 * buildLayout for the style in the settings. The constructor reads the settings once for the first
 * layout, then subscribes to changes and compares each with a stored flag, so the scaffold is
 * rebuilt only on a real change. A change of style replaces the body, while a change of loading
 * state or providers keeps the widgets and goes through rebuild.
 */
#include "views/proxies/proxies_view.h"

#include <QVBoxLayout>

#include "actions/global_state.h"
#include "l10n/app_localizations.h"
#include "providers/runtime.h"
#include "providers/settings.h"
#include "rx/binding.h"
#include "rx/container.h"
#include "views/proxies/delay_test_button.h"
#include "views/proxies/proxies_list_view.h"
#include "views/proxies/proxies_menu.h"
#include "views/proxies/proxies_tab_view.h"
#include "widgets/material/icon_button.h"
#include "widgets/navigation/common_popup_box.h"

namespace ostrune {

ProxiesView::ProxiesView(QWidget* parent) : QWidget(parent) {
    rx::Container& container = globalState().container();
    // Read before buildLayout runs, since that call chooses the layout by _isTab.
    _isTab = container.read(proxiesStyleSettingProvider).type == ProxiesType::tab;
    _hasProviders = !container.read(providersProvider).isEmpty();
    const AppLocalizations* texts = AppLocalizations::current();
    CommonScaffold view;
    view.title = texts ? texts->byKey(QStringLiteral("proxies")) : QStringLiteral("Proxies");
    buildLayout(view);
    AppBarSearchState search;
    // The search callback is stored in the scaffold's view, so it holds a guarded pointer and does
    // nothing once the page is gone.
    QPointer<ProxiesView> self(this);
    search.onSearch = [self](const QString& text) {
        if (self)
            self->_onSearch(text);
    };
    search.autoAddSearch = true;
    view.searchState = search;
    view.resizeToAvoidBottomInset = false;
    view.isLoading = _loading = container.read(loadingProvider(LoadingTag::proxies));
    _scaffold = new CommonScaffoldState(std::move(view), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_scaffold);

    rx::watch(this, container, providersProvider, [this](const QList<ExternalProvider>& list) {
        // Only a turn between empty and non-empty counts: going from one provider to three leaves
        // the page as it is.
        if (_hasProviders != !list.isEmpty()) {
            _hasProviders = !list.isEmpty();
            rebuild();
        }
    });
    rx::watch(this, container, proxiesStyleSettingProvider, [this](const ProxiesStyleProps& p) {
        if (_isTab != (p.type == ProxiesType::tab)) {
            _isTab = p.type == ProxiesType::tab;
            CommonScaffold view = _scaffold->view();
            buildLayout(view);
            view.isLoading = _loading;
            _scaffold->rebuild(std::move(view));
        }
    });
    rx::listen(this, container, currentPageLabelProvider,
               [this](const std::optional<PageLabel>& previous, const PageLabel& next) {
                   // With no previous page the optional compares unequal to proxies, so the first
                   // value never ends a search.
                   const bool was = previous == PageLabel::proxies;
                   // Leaving the page ends the search, which clears the query.
                   if (was && next != PageLabel::proxies)
                       _scaffold->handleExitSearching();
               });
    rx::watch(this, container, loadingProvider(LoadingTag::proxies), [this](const bool& loading) {
        if (_loading != loading) {
            _loading = loading;
            rebuild();
        }
    });
}

void ProxiesView::buildLayout(CommonScaffold& view) {
    // The menu outlives a change of layout and is made again only if it was destroyed. Its
    // predicate reads _hasProviders at each call, so it needs no rebuilding to see a new value.
    if (!_menu) {
        QPointer<ProxiesView> self(this);
        _menu = buildProxiesMenu([self] { return self && self->_hasProviders; });
        _menu->setObjectName(QStringLiteral("proxiesMenuBox"));
    }
    if (!_isTab) {
        // The tab-only pointers are cleared so the accessors return null in the list layout.
        _tabView = nullptr;
        _fab = nullptr;
        _locate = nullptr;
        _listView = new ProxiesListView;
        view.body = _listView;
        view.actions = {_menu};
        view.floatingActionButton = nullptr;
        return;
    }
    _listView = nullptr;
    _tabView = new ProxiesTabView;
    QPointer<ProxiesTabView> tabs(_tabView);
    _fab = new DelayTestButton([tabs]() -> QCoro::Task<> {
        if (!tabs)
            co_return;
        // Captures live in the closure and not in the coroutine, so tabs is read only before the
        // co_await.
        auto testing = tabs->delayTestCurrentGroup();
        co_await std::move(testing);
    });
    _locate = new IconButton(IconButtonKind::standard, QStringLiteral("gps_fixed"));
    _locate->setObjectName(QStringLiteral("proxiesLocate"));
    connect(_locate, &IconButton::clicked, this, [tabs] {
        if (tabs)
            tabs->scrollToGroupSelected();
    });
    view.body = _tabView;
    view.actions = {_locate, _menu};
    view.floatingActionButton = _fab;
}

ProxiesListView* ProxiesView::listView() const {
    return _listView;
}

ProxiesTabView* ProxiesView::tabView() const {
    return _tabView;
}

DelayTestButton* ProxiesView::delayTestButton() const {
    return _fab;
}

IconButton* ProxiesView::locateButton() const {
    return _locate;
}

void ProxiesView::_onSearch(const QString& text) {
    globalState().container().read(queryProvider(QueryTag::proxies).notifier())->set(text);
}

// Starts from the scaffold's current view, so body, actions and search state carry over and only
// the loading flag is set anew.
void ProxiesView::rebuild() {
    CommonScaffold view = _scaffold->view();
    view.isLoading = _loading;
    _scaffold->rebuild(std::move(view));
}

}  // namespace ostrune
